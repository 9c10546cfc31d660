// Writes pictures of the wizard's pages for review. Runs only when
// RUVATO_SCREENSHOT_DIR names a folder; normal test runs skip it.
// scripts/screenshots.sh runs it on a virtual X display.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "application/run_context.h"
#include "datasel/data_password_box.h"
#include "export/creation_run.h"
#include "platform/app_settings.h"
#include "platform/registry.h"
#include "widgets/qt_message_sink.h"
#include "widgets/tests/widget_test_support.h"
#include "wizard/link_wizard.h"
#include "wizard/preview_window.h"
#include "wizard/wizard_rules.h"

namespace ruvato::wizard {
namespace {

namespace fs = std::filesystem;
using widgets::testing::Date;

// The export's WriteLinkData writes nothing; it only supplies the title and environment the
// pictures show.
class PictureExport final : public link::TComDataExport {
  public:
    PictureExport(const link::TExportEnvironment& env) : link::TComDataExport(0, false, "", env) {}
    void WriteLinkData(link::TXmlSaveDoc&) override {}
};

// Every check of this dataset passes. StartSelection sets the dataset folder and returns 1, and
// Company returns the info filled in the constructor.
class OneDataset final : public IDatasetSteps {
  public:
    OneDataset() {
        info_.DATATYPE = 1;
        info_.DataTypeName = "法人";
        info_.SHOUGOU = "株式会社ルヴァト商事";
        info_.NENDO = 12;
        info_.SIME = 99;
        info_.KISHU = Date(2024, 4, 1);
        info_.KIMATU = Date(2025, 3, 31);
        info_.EndCell = 15;
    }
    int StartSelection(const std::string&) override {
        platform::AppSettings().DatasetFolder = "/srv/ruvato/data/0001";
        return 1;
    }
    // The assignment stores true and returns it, so connecting never fails.
    bool Connect(const std::string&, bool) override { return connected_ = true; }
    void Disconnect(const std::string&) override { connected_ = false; }
    bool IsConnected() const override { return connected_; }
    std::string DataVersion() override { return "16.0.0"; }
    bool CheckPassword() override { return true; }
    bool HasFacilityRight() override { return true; }
    bool HasBranchRights() override { return true; }
    bool EnterShared() override { return true; }
    bool CloudSend() override { return true; }
    bool StoreShared() override { return true; }
    const data::TACCINF& Company() const override { return info_; }

  private:
    data::TACCINF info_;
    bool connected_ = false;
};

TEST(WizardScreenshots, WritePagePictures) {
    // A missing or empty variable skips the test rather than failing it.
    const char* dirEnv = std::getenv("RUVATO_SCREENSHOT_DIR");
    if (dirEnv == nullptr || *dirEnv == '\0')
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    const QString dir = QString::fromLocal8Bit(dirEnv);
    ASSERT_TRUE(QDir().mkpath(dir));
    // The run the wizard's settings and data module belong to.
    application::TRunContext context;

    // The same pid-named temporary registry setup keeps runs going on at the same time apart.
    const fs::path tmp =
        fs::temp_directory_path() / ("ruvato-wizard-pictures-" + std::to_string(::getpid()));
    fs::create_directories(tmp / "etc");
    std::ofstream(tmp / "etc" / "registry.ini").put('\n');
    platform::Registry registry(tmp / "etc" / "registry.ini");
    link::TExportEnvironment env;
    env.ExePath = (tmp / "bin" / "ruvato-rendo").string();
    env.CommonDataFolder = (tmp / "common").string();
    env.HomeDir = "MarloZaimu";
    env.Registry = &registry;
    PictureExport ex(env);
    ex.SourceProductName = "マーロ財務";
    ex.Title = "グループ通算のルヴァト（令和04年度版 以降） from マーロ財務（減価償却）";
    OneDataset steps;
    platform::RecordingMessageSink sink;
    TWizardContext ctx;
    ctx.Export = &ex;
    // The file page lets only a file in an existing folder pass.
    const fs::path documents = fs::temp_directory_path() / "keiri" / "Documents";
    fs::create_directories(documents);
    ctx.DocumentsFolder = documents.string();
    ctx.Messages = &sink;
    ctx.Datasets = &steps;
    // ctx is moved in, but its pointers still refer to the locals above. The wizard is declared
    // after them, so it is destroyed first.
    TLinkWizard form(std::move(ctx));
    widgets::testing::ShowActive(form);

    auto save = [&](const char* name) {
        EXPECT_TRUE(widgets::testing::SaveWindowPicture(form, dir, name));
    };
    save("wizard-page1.png");
    form.Next();
    // The selection goes through OneDataset, so page2 shows its fixed company info.
    form.DatasetPage()->ChooseDataset();
    save("wizard-page2.png");
    form.Next();
    form.FilePage()->SetFile("グループ通算連動.xml");
    save("wizard-page4.png");
    // The boxes the page and the run show, as the wizard's own boxes show them.
    widgets::QtMessageSink boxes(&form);
    // WhenModal is armed before the box opens. When the box appears, the callback waits 50 ms,
    // saves the box and accepts it, so the Show call that opened it returns.
    auto picture = [&dir](const char* name) {
        widgets::testing::WhenModal([&dir, name](QWidget* box) {
            QTest::qWait(50);
            EXPECT_TRUE(widgets::testing::SaveWindowPicture(*box, dir, name));
            static_cast<QDialog*>(box)->accept();
        });
    };
    picture("wizard-page4-warning.png");
    boxes.Show(platform::MsgKind::Warning, NoFolderText("/home/keiri/報告書"),
               platform::MsgButtons::Ok);
    form.Next();
    save("wizard-page5.png");
    picture("message-box-created.png");
    boxes.ShowFileCreated(exportrun::kCreatedText, "/home/keiri/Documents/グループ通算連動.xml");
    // The boxes went through the Qt sink, so the recording sink the wizard holds stays empty.
    EXPECT_TRUE(sink.Entries().empty());

    // "内容の確認" with the figures of the demo's dataset 0001.
    TPreviewResult preview;
    preview.Written = true;
    // Each tuple is a form code, a line count, a depreciation and a book value. A book value of -1
    // leaves BookValue unset.
    const std::array<std::tuple<const char*, int, std::int64_t, std::int64_t>, 6> blocks{{
        {"HJK160119", 23, 14469533, 388588322},
        {"HJK160219", 14, 10831307, 17236734},
        {"HJK160419", 6, 3119070, -1},
        {"HJK160619", 3, 1389662, -1},
        {"HJK160719", 7, 1488560, -1},
        {"HJK160819", 9, 501569, -1},
    }};
    // Inside the loop the binding "form" hides the wizard of the same name.
    for (const auto& [form, lines, depreciation, book] : blocks) {
        link::TBlockTotals b;
        b.Form = form;
        b.Lines = lines;
        b.Depreciation = depreciation;
        if (book >= 0)
            b.BookValue = book;
        preview.Blocks.push_back(b);
    }
    TPreviewWindow window(preview, &form);
    widgets::testing::ShowActive(window);
    EXPECT_TRUE(widgets::testing::SaveWindowPicture(window, dir, "preview-window.png"));
    fs::remove_all(tmp);
    // The Documents folder's parent is removed as well, since it was created only for the
    // pictures.
    fs::remove_all(documents.parent_path());
}

// The password box is shown in its second-attempt retry state with the warning flag set. "abc" is
// typed into the focused field before the picture is taken.
TEST(WizardScreenshots, WriteDataPasswordPicture) {
    const char* dirEnv = std::getenv("RUVATO_SCREENSHOT_DIR");
    if (dirEnv == nullptr || *dirEnv == '\0')
        GTEST_SKIP() << "RUVATO_SCREENSHOT_DIR not set";
    data::TPasswordPromptText text;
    text.Message = data::kPasswordMessageRetry;
    text.MessageWarning = true;
    text.Attempt = 2;
    datasel::TDataPasswordBox box(text);
    box.show();
    QTest::keyClicks(box.focusWidget(), QStringLiteral("abc"));
    QTest::qWait(50);
    EXPECT_TRUE(widgets::testing::SaveWindowPicture(box, QString::fromLocal8Bit(dirEnv),
                                                    "data-password.png"));
}

}  // namespace
}  // namespace ruvato::wizard
