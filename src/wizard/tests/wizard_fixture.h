/*
 * Test support for the link wizard: it builds a real TLinkWizard around a stub export, a scripted
 * data layer and recorders for confirmations, save dialogs and message boxes. SetUp makes a
 * per-test temporary tree with a registry file and an export environment, and registers one
 * dataset at "/data/0001". Make then builds the export, runs the optional prepare_ hook on it,
 * wires every callback into the fixture's fields and creates the window. Tests therefore fill in
 * fields such as confirmAnswers_, saveAnswer_ or startProcess_ before calling Make, and read the
 * recorded results afterwards.
 */
#pragma once
// What the wizard's tests share: a stand-in export, a stand-in data layer and
// selection dialog, and the fixture that makes the window with them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/run_context.h"
#include "datasel/process_registry.h"
#include "link/data_export_error.h"
#include "link/xml_save_doc.h"
#include "platform/app_settings.h"
#include "platform/registry.h"
#include "util/date.h"
#include "util/era.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/qt_convert.h"
#include "widgets/tests/widget_test_support.h"
#include "wizard/link_wizard.h"
#include "wizard/tx_wizard.h"

namespace ruvato::wizard::test {

namespace fs = std::filesystem;
using platform::MsgKind;
using platform::MsgResult;
using widgets::FromQString;
using widgets::ToQString;
using widgets::testing::Date;

// The name joins the process id, suite and test name, e.g. pid 4242, WizardTest, Opens gives
// ruvato-wizard-4242-WizardTest-Opens under the temp directory; leftovers from an earlier run are
// removed before the folder is recreated.
inline fs::path FreshDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::temp_directory_path() / ("ruvato-wizard-" + std::to_string(::getpid()) +
                                                "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Turns page ids into their names, so expectations can compare plain string vectors.
inline std::vector<std::string> Names(const std::vector<PageId>& pages) {
    std::vector<std::string> out;
    for (PageId page : pages)
        out.emplace_back(PageName(page));
    return out;
}

inline std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list)
        out.push_back(FromQString(s));
    return out;
}
using Lines = std::vector<std::string>;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
inline std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An export object whose data part is one element, or whatever `fault` throws.
class StubExport final : public link::TComDataExport {
  public:
    StubExport(bool called, std::string file, const link::TExportEnvironment& env)
        : link::TComDataExport(0, called, std::move(file), env) {}
    // runs is counted before fault is called, so a throwing fault still shows up as one run.
    void WriteLinkData(link::TXmlSaveDoc& doc) override {
        ++runs;
        if (fault)
            fault();
        doc.AddElement({}, "DATA");
    }
    std::function<void()> fault;
    int runs = 0;
};

// One dataset as the stand-in data layer knows it.
struct FakeDataset {
    bool connectable = true;
    std::string version = "16.0.0";
    bool password = true;
    bool facility = true;
    bool branches = true;
    bool enterShared = true;
    data::TACCINF info;
};

// The data layer and the selection dialog: each selection takes the next
// folder of `choices` ("" answers cancel).
class FakeSteps final : public IDatasetSteps {
  public:
    // With throughHook the call goes to the program's starter, or gives -1 if none was set;
    // otherwise an empty queue or a "" entry answers 0, and a folder is written to the shared
    // DatasetFolder setting and answers 1.
    int StartSelection(const std::string& parameters) override {
        lastParameters = parameters;
        ++selections;
        if (throughHook)
            return start ? start(kSelectionProcessName, true, parameters) : -1;
        if (choices.empty())
            return 0;
        const std::string folder = choices.front();
        choices.pop_front();
        if (folder.empty())
            return 0;
        platform::AppSettings().DatasetFolder = folder;
        return 1;
    }
    // The attempt is logged before the lookup, so failed connects also appear in log; an unknown
    // or unconnectable folder leaves connected unchanged.
    bool Connect(const std::string& folder, bool) override {
        log.push_back("connect " + folder);
        auto it = datasets.find(folder);
        if (it == datasets.end() || !it->second.connectable)
            return false;
        connected = folder;
        company = it->second.info;
        return true;
    }
    // Clears the connection whatever folder is passed.
    void Disconnect(const std::string& folder) override {
        log.push_back("disconnect " + folder);
        connected.clear();
    }
    bool IsConnected() const override { return !connected.empty(); }
    // Current uses operator[], so queries made while nothing is connected insert and read a
    // default FakeDataset under "" (version 16.0.0, every check true).
    std::string DataVersion() override { return Current().version; }
    bool CheckPassword() override { return Current().password; }
    bool HasFacilityRight() override { return Current().facility; }
    bool HasBranchRights() override { return Current().branches; }
    // Looks at the folder in the shared setting, not at the connected one, and also inserts a
    // default entry for an unknown folder.
    bool EnterShared() override {
        return datasets[platform::AppSettings().DatasetFolder].enterShared;
    }
    // Both only log and report success.
    bool CloudSend() override {
        log.emplace_back("cloud send");
        return true;
    }
    bool StoreShared() override {
        log.emplace_back("store");
        return true;
    }
    const data::TACCINF& Company() const override { return company; }

    FakeDataset& Current() { return datasets[connected]; }

    std::map<std::string, FakeDataset> datasets;
    std::deque<std::string> choices;
    std::vector<std::string> log;
    std::string connected;
    std::string lastParameters;
    int selections = 0;
    bool throughHook = false;
    StartRegisteredProcessHook start;  // the program's starter when throughHook
    data::TACCINF company;
};

// Only the name and year vary; the period is fixed at 2024-04-01 to 2025-03-31.
inline data::TACCINF Company(const std::string& name, int year) {
    data::TACCINF info;
    info.DATATYPE = 1;
    info.DataTypeName = "法人";
    info.SHOUGOU = name;
    info.NENDO = year;
    info.SIME = 99;
    info.KISHU = Date(2024, 4, 1);
    info.KIMATU = Date(2025, 3, 31);
    info.KAISI = Date(2024, 4, 1);
    info.StartCell = 0;
    info.EndCell = 15;
    return info;
}

class WizardTest : public ::testing::Test {
  protected:
    // The test's run, bound while the fixture exists.
    application::TRunContext context_;

    void SetUp() override {
        dir_ = FreshDir();
        fs::create_directories(dir_ / "etc");
        // The registry file must exist before Registry is constructed on it.
        std::ofstream(dir_ / "etc" / "registry.ini").put('\n');
        registry_ = std::make_unique<platform::Registry>(dir_ / "etc" / "registry.ini");
        env_.ExePath = (dir_ / "bin" / "ruvato-rendo").string();
        env_.CommonDataFolder = (dir_ / "common").string();
        env_.HomeDir = "MarloZaimu";
        env_.Registry = registry_.get();
        docs_ = dir_ / "Documents";
        fs::create_directories(docs_);
        // StartSelection writes this shared setting, so it is cleared to keep one test's selection
        // from leaking into the next.
        platform::AppSettings().DatasetFolder.clear();
        FakeDataset a;
        a.info = Company("株式会社ルヴァト商事", 12);
        steps_.datasets["/data/0001"] = a;
    }
    void TearDown() override {
        // The wizard holds a raw pointer to the export, so the window goes first.
        form_.reset();
        export_.reset();
        fs::remove_all(dir_);
    }

    // Each call replaces the export and the window; prepare_ sees the export before the wizard
    // does.
    TLinkWizard& Make(bool called, std::string callerFile = {}) {
        export_ = std::make_unique<StubExport>(called, std::move(callerFile), env_);
        if (prepare_)
            prepare_(*export_);
        TWizardContext ctx;
        ctx.Export = export_.get();
        ctx.Called = called;
        ctx.DocumentsFolder = docs_.string();
        ctx.SystemDrive = "/";
        ctx.Messages = messages_ != nullptr ? messages_ : &sink_;
        ctx.Datasets = &steps_;
        ctx.Confirm = [this](const widgets::TMessage2InfoRec& info) {
            std::vector<std::string> lines;
            for (const auto& l : info.lines)
                lines.push_back(l.text);
            confirms_.push_back(lines);
            EXPECT_EQ(info.kind, MsgKind::Confirmation);
            // Answers come off confirmAnswers_ in order and default to false once it is empty:
            // with {true}, the first confirmation gets true and the second false.
            const bool answer = !confirmAnswers_.empty() && confirmAnswers_.front();
            if (!confirmAnswers_.empty())
                confirmAnswers_.pop_front();
            return answer;
        };
        // With realSaveDialog_ set, SaveDialog is left unset; otherwise each request is recorded
        // and answered with saveAnswer_.
        if (!realSaveDialog_) {
            ctx.SaveDialog = [this](const TSaveDialogRequest& r) -> std::optional<std::string> {
                saveRequests_.push_back(r);
                return saveAnswer_;
            };
        }
        ctx.OnDestroyed = [this](int result) { destroyedResult_ = result; };
        // The starter is copied now, so startProcess_ must be set before Make.
        steps_.start = startProcess_;
        form_ = std::make_unique<TLinkWizard>(std::move(ctx));
        return *form_;
    }

    Lines Pages() const { return Names(form_->Pages()); }
    std::string Page() const { return std::string(PageName(form_->CurrentPage())); }
    // The window's button of that object name, as the user finds it.
    QPushButton* Button(const char* name) const {
        auto* button = form_->findChild<QPushButton*>(QString::fromLatin1(name));
        // A missing button records a failure but the test goes on with nullptr.
        EXPECT_NE(button, nullptr) << name;
        return button;
    }
    void Click(const char* name) const { Button(name)->click(); }
    // A label of that text that the window shows (on its page).
    bool ShowsLabel(const std::string& text) const {
        for (const QLabel* label : form_->findChildren<QLabel*>()) {
            // The first label with exactly this text decides; isHidden looks only at the label's
            // own flag, so a label on a page that is not shown still counts.
            if (label->text() == ToQString(text))
                return !label->isHidden();
        }
        return false;
    }
    // Types the file into the file page's field.
    void SetFile(const QString& file) const {
        auto* edit = form_->findChild<QLineEdit*>(QStringLiteral("fileEdit"));
        // A failed ASSERT here returns from this helper only, not from the test.
        ASSERT_NE(edit, nullptr);
        edit->setText(file);
    }

    // Chooses the dataset "/data/0001" through the button.
    void ChooseDataset() {
        // The folder is queued before the click, so the selection that the click starts takes it.
        steps_.choices.push_back("/data/0001");
        Click("chooseDatasetButton");
    }

    // Message boxes that reached sink_, in order, as kind and text; nothing sent to messages_
    // appears here.
    std::vector<std::pair<MsgKind, std::string>> Boxes() const {
        std::vector<std::pair<MsgKind, std::string>> out;
        for (const auto& e : sink_.Entries())
            out.emplace_back(e.kind, e.text);
        return out;
    }

    fs::path dir_;
    fs::path docs_;
    std::unique_ptr<platform::Registry> registry_;
    link::TExportEnvironment env_;
    platform::RecordingMessageSink sink_;
    platform::IMessageSink* messages_ = nullptr;  // null: sink_
    FakeSteps steps_;
    std::deque<bool> confirmAnswers_;
    std::vector<std::vector<std::string>> confirms_;
    std::vector<TSaveDialogRequest> saveRequests_;
    // Returned unchanged for every recorded save request.
    std::optional<std::string> saveAnswer_;
    bool realSaveDialog_ = false;
    // Set by the window's OnDestroyed callback; empty until the window reports it.
    std::optional<int> destroyedResult_;
    // Optional hook to shape the stub export, e.g. to set its fault, before the wizard is built.
    std::function<void(StubExport&)> prepare_;
    // Copied into steps_.start by Make, for tests that set throughHook.
    StartRegisteredProcessHook startProcess_;
    std::unique_ptr<StubExport> export_;
    std::unique_ptr<TLinkWizard> form_;
};

}  // namespace ruvato::wizard::test
