// The link wizard driven through its buttons' work without showing it where
// that is enough: pages per mode, the leaving checks and their texts, the file
// resolution, the summary, Cancel and the close box, the creation run with a
// stand-in export, and the sister editions' pages and checks.
#include "wizard/tests/wizard_fixture.h"

#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QTimer>
#include <algorithm>

#include "catalogue/com_data_sentaku.h"
#include "datasel/open_dataset.h"
#include "export/target_check.h"
#include "widgets/tests/tab_walk.h"
#include "widgets/user_font.h"
#include "wizard/preview_window.h"
#include "wizard/rendo_program.h"

namespace ruvato::wizard::test {
namespace {

TEST_F(WizardTest, PagesAloneAndCalled) {
    Make(false);
    EXPECT_EQ(Pages(), (Lines{"page1", "page2", "page4", "page5"}));
    EXPECT_EQ(Page(), "page1");
    EXPECT_FALSE(Button("backButton")->isVisibleTo(form_.get()));
    EXPECT_FALSE(export_->Title.empty());
    EXPECT_EQ(FromQString(form_->windowTitle()), export_->Title);
    Make(true, (dir_ / "caller.xml").string());
    EXPECT_EQ(Pages(), (Lines{"page1", "page2", "page5"}));
    EXPECT_EQ(FromQString(form_->IntroductionPage()->Purpose()),
              "『" + export_->SourceProductName + "』から『" + export_->TargetName +
                  "』へデータの連動を行います。");
}

TEST_F(WizardTest, IntroductionTexts) {
    Make(false);
    EXPECT_EQ(FromQString(form_->IntroductionPage()->Purpose()),
              "『" + export_->SourceProductName + "』から『" + export_->TargetName +
                  "』へデータを連動させるための中間ファイルを作成します。");
    const QStringList lines = form_->IntroductionPage()->Instructions().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(FromQString(lines[6]), "作成を始めるには[次へ]をクリックしてください。");
    EXPECT_TRUE(ShowsLabel("連動先となる『" + export_->TargetName +
                           "』で使用する中間ファイルを指定します。"));
}

TEST_F(WizardTest, DatasetPageRefusesWithoutDataset) {
    Make(false);
    form_->Next();
    ASSERT_EQ(Page(), "page2");
    form_->Next();
    EXPECT_EQ(Page(), "page2");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Warning, std::string(kNoDatasetText)));
    EXPECT_EQ(Button("chooseDatasetButton")->text(), QStringLiteral("データ選択を開く"));
}

TEST_F(WizardTest, AloneRunThroughPagesAndSummary) {
    Make(false);
    form_->Next();
    ChooseDataset();
    ASSERT_EQ(static_cast<int>(form_->DatasetPage()->InfoRows().size()), 4);
    EXPECT_EQ(form_->DatasetPage()->InfoRows()[1].second, "株式会社ルヴァト商事");
    EXPECT_EQ(steps_.lastParameters,
              "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=16");
    form_->Next();
    EXPECT_EQ(Page(), "page4");
    EXPECT_EQ(Button("nextButton")->text(), QStringLiteral("次へ(&N) >"));
    EXPECT_TRUE(Button("backButton")->isVisibleTo(form_.get()));
    SetFile(QStringLiteral("link.xml"));
    form_->Next();
    EXPECT_EQ(Page(), "page5");
    EXPECT_EQ(Button("nextButton")->text(), QStringLiteral("完了(&F)"));
    EXPECT_TRUE(sink_.Entries().empty());
    const data::TACCINF info = Company("株式会社ルヴァト商事", 12);
    const Lines expected{
        "【連動元情報】",
        " 会社名        : 株式会社ルヴァト商事",
        " 会計年度      : 12 期",
        " 会計期間      : " + util::FormatDateKanji("yyyy年m月d日", 1, info.KISHU) + " ～ " +
            util::FormatDateKanji("yyyy年m月d日", 1, info.KIMATU),
        "",
        "【中間ファイル】",
        " " + (docs_ / "link.xml").string()};
    EXPECT_EQ(Strings(form_->SummaryLines()), expected);
    EXPECT_TRUE(
        form_->findChild<QPlainTextEdit*>(QStringLiteral("summaryText"))->font().fixedPitch());
    EXPECT_EQ(export_->CompanyName, "株式会社ルヴァト商事");
    EXPECT_EQ(export_->FiscalYear, 12);
    EXPECT_EQ(export_->DatabasePath, "/data/0001");

    // Back, a folder part, forward again: the summary is rebuilt with the full path.
    form_->Back();
    EXPECT_EQ(Page(), "page4");
    EXPECT_EQ(Button("nextButton")->text(), QStringLiteral("次へ(&N) >"));
    fs::create_directories(docs_ / "out");
    SetFile(QStringLiteral("out/link.xml"));
    form_->Next();
    EXPECT_EQ(FromQString(form_->SummaryLines().last()),
              " " + (docs_ / "out" / "link.xml").string());
}

TEST_F(WizardTest, FiscalYearZeroReadsDash) {
    steps_.datasets["/data/0001"].info.NENDO = 0;
    Make(true, (dir_ / "caller.xml").string());
    form_->Next();
    ChooseDataset();
    form_->Next();
    ASSERT_EQ(Page(), "page5");
    const QStringList lines = form_->SummaryLines();
    ASSERT_EQ(lines.size(), 4);  // called: no file section
    EXPECT_EQ(FromQString(lines[2]), " 会計年度      : - 期");
}

TEST_F(WizardTest, FilePageWarningsKeepTheUserThere) {
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    const std::string cases[] = {"", "out/", "/link.xml"};
    for (const std::string& text : cases) {
        sink_.Clear();
        SetFile(ToQString(text));
        form_->Next();
        EXPECT_EQ(Page(), "page4") << text;
        ASSERT_EQ(Boxes().size(), 1u) << text;
        EXPECT_EQ(Boxes()[0].first, MsgKind::Warning);
        EXPECT_EQ(Boxes()[0].second,
                  text == "/link.xml" ? SystemDriveText("/") : std::string(kNoFileText));
        EXPECT_EQ(Button("nextButton")->text(), QStringLiteral("次へ(&N) >"));
    }
}

TEST_F(WizardTest, BrowsePresetsOnlyAnExistingFile) {
    Make(false);
    SetFile(QStringLiteral("missing.xml"));
    saveAnswer_ = (docs_ / "chosen.xml").string();
    Click("browseButton");
    ASSERT_EQ(saveRequests_.size(), 1u);
    EXPECT_EQ(saveRequests_[0].Title, "中間ﾌｧｲﾙの指定");
    EXPECT_EQ(saveRequests_[0].InitialFolder, docs_.string());
    EXPECT_EQ(saveRequests_[0].Filter, "中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*");
    EXPECT_EQ(saveRequests_[0].DefaultExt, "xml");
    EXPECT_EQ(saveRequests_[0].FileName, "");
    EXPECT_EQ(form_->FilePage()->File(), (docs_ / "chosen.xml").string());

    std::ofstream(docs_ / "old.xml") << "x";
    SetFile(QStringLiteral("old.xml"));
    saveAnswer_.reset();
    Click("browseButton");
    EXPECT_EQ(saveRequests_[1].FileName, (docs_ / "old.xml").string());
    EXPECT_EQ(form_->FilePage()->File(), "old.xml");  // cancelled: unchanged
}

// The name chosen in the real save dialog of "参照" goes through the file
// page's checks and the creation run like a typed one. Running as the
// superuser, /proc stands for a folder that cannot be written.
TEST_F(WizardTest, SaveDialogChoiceGoesThroughTheFilePageChecks) {
    realSaveDialog_ = true;
    fs::create_directories(docs_ / "sub");
    struct Case {
        const char* name;
        const char* typed;    // the file field before "参照"
        const char* chosen;   // typed into the dialog; null: the dialog is cancelled
        std::string edit;     // the file field after the dialog
        std::string warning;  // the file page's warning; empty: page5 follows
        bool created;         // the finish button writes the file
    };
    const Case cases[] = {
        {"nothing chosen", "", nullptr, "", std::string(kNoFileText), false},
        {"a folder typed, nothing chosen", "sub/", nullptr, "sub/", std::string(kNoFileText),
         false},
        {"a name in the root", "", "/link.xml", "/link.xml", SystemDriveText("/"), false},
        {"a name in a sub-folder", "", "sub/link", (docs_ / "sub" / "link.xml").string(), "", true},
        // Refused on the page, not at the finish.
        {"a folder that cannot be written", "", "/proc/link.xml", "/proc/link.xml",
         ReadOnlyFolderText("/proc"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.Clear();
        Make(false);
        form_->Next();
        ChooseDataset();
        form_->Next();
        ASSERT_EQ(Page(), "page4");
        SetFile(QString::fromUtf8(c.typed));
        widgets::testing::TDialogScript script;
        const char* chosen = c.chosen;
        script.Then("the save dialog", [chosen, this](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr)
                return false;
            EXPECT_EQ(fs::path(FromQString(dialog->directory().absolutePath())), docs_);
            QPointer<QFileDialog> guard(dialog);
            if (chosen != nullptr) {
                auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                EXPECT_NE(edit, nullptr);
                // Set at once, as pasted: the dialog selects what each
                // intermediate text names while the field lacks the focus.
                if (edit != nullptr) {
                    edit->setFocus();
                    edit->setText(QString::fromUtf8(chosen));
                }
            }
            widgets::testing::Later([guard, chosen] {
                if (guard != nullptr)
                    chosen != nullptr ? static_cast<QDialog*>(guard.data())->accept()
                                      : guard->reject();
            });
            return true;
        });
        script.Start();
        Click("browseButton");
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(form_->FilePage()->File(), c.edit);
        form_->Next();
        if (!c.warning.empty()) {
            EXPECT_EQ(Page(), "page4");
            EXPECT_EQ(
                Boxes(),
                (std::vector<std::pair<MsgKind, std::string>>{{MsgKind::Warning, c.warning}}));
            continue;
        }
        ASSERT_EQ(Page(), "page5");
        EXPECT_EQ(form_->SummaryLines().constLast(), ToQString(" " + c.edit));
        form_->Next();  // 完了
        EXPECT_TRUE(form_->Closed());
        EXPECT_EQ(fs::exists(c.edit), c.created);
        EXPECT_EQ(form_->LinkResult, c.created ? 0 : 2);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().front().second,
                  c.created ? "中間ファイルが作成されました。\r" + c.edit + "\r"
                            : std::string("中間ファイルの作成に失敗しました。\r"));
    }
}

// What would fail at the finish stops the user on the file page: a missing
// folder, a file in the folder's place, a folder that takes no file, a folder
// as the name. A name without an extension gets ".xml".
TEST_F(WizardTest, FilePageStopsWhatWouldFailAtTheFinish) {
    fs::create_directories(docs_ / "sub");
    std::ofstream(docs_ / "plain") << "x";
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    struct Case {
        const char* typed;
        std::string warning;  // empty: page5 follows
    };
    const Case cases[] = {
        {"missing/link.xml", NoFolderText((docs_ / "missing").string())},
        {"plain/link.xml", NoFolderText((docs_ / "plain").string())},
        {"/proc/link.xml", ReadOnlyFolderText("/proc")},
        {"sub", std::string(exportrun::kNotRegularHead) + (docs_ / "sub").string() +
                    std::string(exportrun::kRefusalTail) +
                    std::string(exportrun::kAskAnotherFileText)},
        {"report", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        sink_.Clear();
        SetFile(QString::fromUtf8(c.typed));
        form_->Next();
        if (!c.warning.empty()) {
            EXPECT_EQ(Page(), "page4");
            EXPECT_EQ(
                Boxes(),
                (std::vector<std::pair<MsgKind, std::string>>{{MsgKind::Warning, c.warning}}));
            EXPECT_EQ(form_->FilePage()->File(), c.typed);
        }
    }
    EXPECT_EQ(Page(), "page5");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form_->FilePage()->File(), "report.xml");
    EXPECT_EQ(form_->SummaryLines().constLast(), ToQString(" " + (docs_ / "report.xml").string()));
    std::vector<std::string> left;  // nothing of the checks is left behind
    for (const auto& e : fs::directory_iterator(docs_))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"plain", "sub"}));
    form_->Next();
    EXPECT_TRUE(fs::exists(docs_ / "report.xml"));
    EXPECT_EQ(form_->LinkResult, 0);
}

// A typed name of an existing file asks before the file is replaced, once; a
// file chosen in the save dialog was asked about there.
TEST_F(WizardTest, TypedExistingFileAsksBeforeItIsReplaced) {
    std::ofstream(docs_ / "old.xml") << "old";
    std::ofstream(docs_ / "chosen.xml") << "old";
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    SetFile(QStringLiteral("old.xml"));
    sink_.QueueAnswer(MsgResult::No);
    form_->Next();
    EXPECT_EQ(Page(), "page4");
    ASSERT_EQ(sink_.Entries().size(), 1u);
    EXPECT_EQ(sink_.Entries()[0].kind, MsgKind::Confirmation);
    EXPECT_EQ(sink_.Entries()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(sink_.Entries()[0].text, OverwriteQuestion((docs_ / "old.xml").string()));
    EXPECT_EQ(OverwriteQuestion("/a/old.xml"),
              "中間ﾌｧｲﾙ(/a/old.xml)は既に存在します。\r上書きしてもよろしいですか？\r");

    sink_.Clear();
    sink_.QueueAnswer(MsgResult::Yes);
    form_->Next();
    EXPECT_EQ(Page(), "page5");
    EXPECT_EQ(sink_.Count(), 1u);
    form_->Back();
    sink_.Clear();
    form_->Next();  // the same file: agreed already
    EXPECT_EQ(Page(), "page5");
    EXPECT_EQ(sink_.Count(), 0u);

    form_->Back();
    saveAnswer_ = (docs_ / "chosen.xml").string();
    Click("browseButton");
    form_->Next();
    EXPECT_EQ(Page(), "page5");
    EXPECT_EQ(sink_.Count(), 0u);
    EXPECT_EQ(ReadAll(docs_ / "old.xml"), "old");
}

// Enter goes on from every page and finishes on the last: on "次へ" itself,
// on a field, on a list; on another focused button it presses that button.
TEST_F(WizardTest, EnterGoesOnAndFinishes) {
    Make(false);
    widgets::testing::ShowActive(*form_);
    EXPECT_TRUE(Button("nextButton")->isDefault());
    QTest::keyClick(Button("nextButton"), Qt::Key_Return);
    ASSERT_EQ(Page(), "page2");
    steps_.choices.push_back("/data/0001");
    QTest::keyClick(Button("chooseDatasetButton"), Qt::Key_Return);
    ASSERT_TRUE(form_->DatasetPage()->Chosen().has_value());
    ASSERT_EQ(Page(), "page2");
    QTest::keyClick(form_->DatasetPage()->findChild<QTreeWidget*>(), Qt::Key_Enter,
                    Qt::KeypadModifier);
    ASSERT_EQ(Page(), "page4");
    SetFile(QStringLiteral("enter.xml"));
    QTest::keyClick(form_->findChild<QLineEdit*>(QStringLiteral("fileEdit")), Qt::Key_Return);
    ASSERT_EQ(Page(), "page5");
    QTest::keyClick(form_->findChild<QPlainTextEdit*>(QStringLiteral("summaryText")),
                    Qt::Key_Return);
    EXPECT_TRUE(form_->Closed());
    EXPECT_TRUE(fs::exists(docs_ / "enter.xml"));
    EXPECT_EQ(form_->LinkResult, 0);
}

// The operator's font reaches the dialogs; the wizard's fixed layout keeps its own.
TEST_F(WizardTest, TheOperatorsFontReachesTheDialogsNotTheWizard) {
    Make(false);
    const QFont wizardFont = form_->font();
    const QFont before = QApplication::font();
    QString family;
    for (const QString& f : QFontDatabase::families()) {
        if (f != before.family() && !wizardFont.families().contains(f))
            family = f;
    }
    ASSERT_FALSE(family.isEmpty());
    ASSERT_TRUE(widgets::ApplyUserFont({FromQString(family), 21, 3, 128}));
    QDialog dialog(form_.get());
    EXPECT_EQ(dialog.font().family(), family);
    EXPECT_EQ(dialog.font().pointSize(), 21);
    EXPECT_TRUE(dialog.font().bold());
    EXPECT_EQ(form_->font().families(), wizardFont.families());
    EXPECT_EQ(form_->font().pointSizeF(), wizardFont.pointSizeF());
    EXPECT_FALSE(form_->font().bold());
    QApplication::setFont(before);
}

// Tab visits every control of each page and the window's buttons, each shown
// with the focus, and comes back round.
TEST_F(WizardTest, TabVisitsEveryControlOfEachPageAndShowsIt) {
    Make(false);
    // The window is made active again before each walk: the offscreen platform
    // gives the activation back to no window when the progress window of the
    // dataset's opening goes, as a desktop would.
    auto stops = [this] {
        {
            QWidget other;
            widgets::testing::ShowActive(other);
        }
        widgets::testing::ShowActive(*form_);
        return widgets::testing::SortedNames(widgets::testing::WalkTabStops(*form_));
    };
    EXPECT_EQ(stops(), (Lines{"cancelButton", "nextButton"}));
    form_->Next();
    Button("chooseDatasetButton")->setFocus(Qt::TabFocusReason);
    ChooseDataset();
    ASSERT_EQ(Page(), "page2");
    // The progress window of the opening greyed the wizard; the focus is back
    // where the user left it.
    EXPECT_EQ(form_->focusWidget(), Button("chooseDatasetButton"));
    EXPECT_EQ(stops(), (Lines{"backButton", "cancelButton", "chooseDatasetButton",
                              "datasetInfoList", "nextButton"}));
    form_->Next();
    ASSERT_EQ(Page(), "page4");
    EXPECT_EQ(stops(),
              (Lines{"backButton", "browseButton", "cancelButton", "fileEdit", "nextButton"}));
    SetFile(QStringLiteral("tab.xml"));
    form_->Next();
    ASSERT_EQ(Page(), "page5");
    EXPECT_EQ(stops(),
              (Lines{"backButton", "cancelButton", "nextButton", "previewButton", "summaryText"}));
}

// Every box of the creation run comes after the progress window and the
// hourglass have gone.
TEST_F(WizardTest, RunBoxesComeAfterTheProgressWindowHasGone) {
    struct Seen final : platform::IMessageSink {
        TLinkWizard* form = nullptr;
        platform::RecordingMessageSink* inner = nullptr;
        std::vector<std::string> busy;  // the texts shown under the progress or hourglass
        MsgResult Show(MsgKind kind, std::string_view text, platform::MsgButtons b) override {
            if (form->ProgressShown() || QApplication::overrideCursor() != nullptr)
                busy.emplace_back(text);
            return inner->Show(kind, text, b);
        }
    } seen;
    seen.inner = &sink_;
    messages_ = &seen;
    const std::function<void()> faults[] = {
        {},
        [] {
            throw link::EDataExportError("対象の減価償却資産が登録されていません。",
                                         link::kExportNoAssets);
        },
        [] {
            throw link::EDataExportError("資産の読み込みに失敗しました。", link::kExportReadFailed);
        },
    };
    for (const auto& fault : faults) {
        sink_.Clear();
        seen.form = &Make(false);
        export_->fault = fault;
        form_->Next();
        ChooseDataset();
        form_->Next();
        SetFile(QStringLiteral("link.xml"));
        form_->Next();
        form_->Next();  // 完了
        EXPECT_FALSE(sink_.Entries().empty());
    }
    EXPECT_EQ(seen.busy, std::vector<std::string>{});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(WizardTest, CancelAsksAndNoLeavesEverything) {
    Make(false);
    form_->Next();
    sink_.QueueAnswer(MsgResult::No);
    form_->Cancel();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Information, std::string(kCancelQuestion)));
    EXPECT_EQ(sink_.Entries()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(Page(), "page2");
    EXPECT_FALSE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 2);

    sink_.QueueAnswer(MsgResult::Yes);
    form_->Cancel();
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 1);
    form_.reset();
    EXPECT_EQ(destroyedResult_, 1);
}

TEST_F(WizardTest, CloseBoxSetsCancelledAndReleasesTheDataset) {
    Make(true, (dir_ / "caller.xml").string());
    form_->Next();
    ChooseDataset();
    ASSERT_TRUE(form_->HandOff()->Connected());
    steps_.log.clear();
    form_->close();  // as the close box does
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 1);
    EXPECT_FALSE(form_->HandOff()->Connected());
    EXPECT_EQ(steps_.log,
              (std::vector<std::string>{"cloud send", "disconnect /data/0001", "store"}));
    EXPECT_TRUE(sink_.Entries().empty());  // no question for the close box
}

TEST_F(WizardTest, FinishedRunWritesTheFileAndItsCloseKeepsTheResult) {
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    SetFile(QStringLiteral("link.xml"));
    form_->Next();
    ASSERT_EQ(Page(), "page5");
    form_->Next();  // 完了
    EXPECT_EQ(export_->runs, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(MsgKind::Information, "中間ファイルが作成されました。\r" +
                                                       (docs_ / "link.xml").string() + "\r"));
    EXPECT_TRUE(fs::exists(docs_ / "link.xml"));
    EXPECT_NE(ReadAll(docs_ / "link.xml").find("<DATA"), std::string::npos);
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 0);
    EXPECT_FALSE(form_->ProgressShown());
    form_->close();  // a later close event does not turn it into a cancel
    EXPECT_EQ(form_->LinkResult, 0);
    form_.reset();
    EXPECT_EQ(destroyedResult_, 0);
}

TEST_F(WizardTest, CalledRunShowsNoSuccessBox) {
    const fs::path target = dir_ / "caller.xml";
    Make(true, target.string());
    form_->Next();
    ChooseDataset();
    form_->Next();
    form_->Next();
    EXPECT_TRUE(sink_.Entries().empty());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(form_->LinkResult, 0);
}

TEST_F(WizardTest, NothingToLinkStaysOnTheSummary) {
    Make(false);
    export_->fault = [] {
        throw link::EDataExportError("対象の減価償却資産が登録されていません。",
                                     link::kExportNoAssets);
    };
    form_->Next();
    ChooseDataset();
    form_->Next();
    SetFile(QStringLiteral("link.xml"));
    form_->Next();
    form_->Next();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(MsgKind::Information,
                             std::string("対象の減価償却資産が登録されていません。\r\r")));
    EXPECT_EQ(Page(), "page5");
    EXPECT_FALSE(form_->Closed());
    EXPECT_EQ(form_->LinkResult, 1);
    EXPECT_FALSE(fs::exists(docs_ / "link.xml"));
    EXPECT_FALSE(form_->ProgressShown());
    // The run can be repeated from the summary.
    export_->fault = {};
    sink_.Clear();
    form_->Next();
    EXPECT_TRUE(fs::exists(docs_ / "link.xml"));
    EXPECT_EQ(form_->LinkResult, 0);
}

TEST_F(WizardTest, FailedRunLeavesNoFileAndAnOldFileUntouched) {
    Make(false);
    std::ofstream(docs_ / "link.xml") << "previous";
    export_->fault = [] {
        throw link::EDataExportError("資産の読み込みに失敗しました。", link::kExportReadFailed,
                                     "詳細");
    };
    form_->Next();
    ChooseDataset();
    form_->Next();
    SetFile(QStringLiteral("link.xml"));
    form_->Next();  // the replacement of link.xml agreed to
    sink_.Clear();
    form_->Next();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(MsgKind::Error,
                                       std::string("資産の読み込みに失敗しました。\r詳細\r")));
    EXPECT_EQ(boxes[1],
              std::make_pair(MsgKind::Error, std::string("中間ファイルの作成に失敗しました。\r")));
    EXPECT_EQ(form_->LinkResult, 2);
    EXPECT_TRUE(form_->Closed());
    EXPECT_EQ(ReadAll(docs_ / "link.xml"), "previous");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(docs_))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"link.xml"});

    // A folder that went after the file page: failure, no file.
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    fs::create_directories(dir_ / "missing-folder");
    SetFile(ToQString((dir_ / "missing-folder" / "link.xml").string()));
    form_->Next();
    ASSERT_EQ(Page(), "page5");
    fs::remove(dir_ / "missing-folder");
    sink_.Clear();
    form_->Next();
    EXPECT_EQ(form_->LinkResult, 2);
    ASSERT_GE(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(MsgKind::Error, std::string("中間ファイルの作成に失敗しました。\r")));
    EXPECT_FALSE(fs::exists(dir_ / "missing-folder" / "link.xml"));
}

TEST_F(WizardTest, CalledFileInTheRootIsRefused) {
    Make(true, "/caller.xml");
    form_->Next();
    ChooseDataset();
    form_->Next();
    form_->Next();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], std::make_pair(MsgKind::Warning, SystemDriveText("/")));
    EXPECT_EQ(boxes[1],
              std::make_pair(MsgKind::Error, std::string("中間ファイルの作成に失敗しました。\r")));
    EXPECT_EQ(export_->runs, 0);
    EXPECT_EQ(form_->LinkResult, 2);
    EXPECT_TRUE(form_->Closed());
}

TEST_F(WizardTest, DatasetPageFocusesTheSelectionButton) {
    Make(false);
    widgets::testing::ShowActive(*form_);
    form_->Next();
    EXPECT_TRUE(
        widgets::testing::PumpUntil([&] { return Button("chooseDatasetButton")->hasFocus(); }));
    form_->Next();
    EXPECT_TRUE(Button("chooseDatasetButton")->hasFocus());
}

// A selection dialog registered by name, as the data selection layer starts it.
class FakeSelectionForm final : public QObject, public datasel::IProcessForm {
  public:
    static inline std::vector<std::string> lines;
    int Execute(bool) override {
        platform::AppSettings().DatasetFolder = "/data/0001";
        deleteLater();
        return 1;
    }
    void SetParameters(const std::vector<std::string>& l) override { lines = l; }
};

TEST_F(WizardTest, SelectionDialogStartsByItsRegisteredName) {
    datasel::RegisterProcessClass(kSelectionProcessName, [](QWidget*) {
        return std::unique_ptr<QObject>(new FakeSelectionForm);
    });
    startProcess_ = [](const std::string& name, bool modal, const std::string& params) {
        return datasel::StartRegisteredProcess(name, modal, params);
    };
    steps_.throughHook = true;
    Make(false);
    form_->Next();
    Click("chooseDatasetButton");
    EXPECT_EQ(FakeSelectionForm::lines, (Lines{"SyoriType=3", "JyokenSet=1", "DataType=-13",
                                               "CodeType=0", "DataVerMajor=16", "FormStyle=2"}));
    EXPECT_EQ(static_cast<int>(form_->DatasetPage()->InfoRows().size()), 4);
    form_->Next();
    EXPECT_EQ(Page(), "page4");
    datasel::UnregisterProcessClass(kSelectionProcessName);
}

// The sister codes keep their pages and checks behind the product code.
TEST_F(WizardTest, EquityCodeMidYearStartSetsTheFullYear) {
    prepare_ = [](StubExport& ex) { ex.ProductCode = "HJ"; };
    steps_.datasets["/data/0001"].info.KAISINO = 4;
    steps_.datasets["/data/0001"].info.StartCell = 4;
    steps_.datasets["/data/0001"].info.EndCell = 10;
    Make(false);
    EXPECT_EQ(Pages(), (Lines{"page1", "page2", "page3", "page9", "page4", "page5"}));
    form_->Next();
    ChooseDataset();
    form_->Next();
    ASSERT_EQ(Page(), "page3");
    EXPECT_TRUE(
        ShowsLabel("期首月～６ヶ月目までを選ぶと上期、７ヶ月目以降を選ぶと通期として処理します。"));
    form_->Next();
    EXPECT_EQ(Page(), "page9");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Information, std::string(kMidYearLeaveText)));
}

TEST_F(WizardTest, IncomeTaxCodeRefusesCorporateData) {
    prepare_ = [](StubExport& ex) { ex.ProductCode = "ST_G"; };
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    EXPECT_EQ(Page(), "page2");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(MsgKind::Warning, std::string(kNotIndividualText)));
}

// The income kind chosen on the conditions page is the one the summary and the
// export take, also when the summary is built from the file page (where the
// conditions page no longer shows).
TEST_F(WizardTest, IncomeChoiceReachesTheSummaryFromTheFilePage) {
    prepare_ = [](StubExport& ex) { ex.ProductCode = "ST"; };
    data::TACCINF& info = steps_.datasets["/data/0001"].info;
    info.DATATYPE = 2;
    info.DataTypeName = "個人";
    info.CODETYPE = 1;
    Make(false);
    form_->Next();
    ChooseDataset();
    form_->Next();
    ASSERT_EQ(Page(), "page3");
    EXPECT_TRUE(ShowsLabel("連動情報を指定してください。"));
    QRadioButton* other = nullptr;
    for (QRadioButton* radio : form_->findChildren<QRadioButton*>()) {
        if (radio->text() == QStringLiteral("その他所得用"))
            other = radio;
    }
    ASSERT_NE(other, nullptr);
    other->click();
    form_->Next();
    ASSERT_EQ(Page(), "page4");
    SetFile(QStringLiteral("link.xml"));
    form_->Next();
    ASSERT_EQ(Page(), "page5");
    const Lines lines = Strings(form_->SummaryLines());
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "【データ区分】");
    EXPECT_EQ(lines[6], " 所得種類      : その他所得用");
    EXPECT_EQ(export_->IncomeKind, 2);
}

// Each edition's summary sections come from its row of the edition table.
// The wizard fills every hook of its run; a lost connection then ends every
// event loop, the nested one of a dialog included.
TEST(RendoHooksTest, EveryHookIsFilledAndALostConnectionEndsEveryLoop) {
    application::TRunContext context;
    context.Data.CreateDataModule();
    datasel::TDatasetVerifier verifier(context.Data.DataModule());
    datasel::TDatasetUsageRecorder usage;
    bool ended = false;
    FillRendoHooks(context.Data.Hooks, verifier, usage, ended);
    EXPECT_TRUE(context.MissingHooks().empty());
    EXPECT_NO_THROW(context.RequireHooks());

    bool innerReturned = false;
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        QEventLoop inner;
        QTimer::singleShot(0, &inner, [&] { context.Data.Hooks.Terminate(); });
        // A loop that is not ended fails the test instead of hanging it.
        QTimer::singleShot(10000, &inner, [&] { inner.exit(2); });
        EXPECT_EQ(inner.exec(), 1);
        innerReturned = true;
    });
    QTimer::singleShot(10000, &outer, [&] { outer.exit(2); });
    EXPECT_EQ(outer.exec(), 1);
    EXPECT_TRUE(innerReturned);
    EXPECT_TRUE(ended);
}

// The preview window: a row per schedule with its lines, the year's depreciation
// and the book value where the schedule has one; every stopping asset, else the
// run's own words, else that nothing stops the run.
TEST(PreviewWindow, ShowsEachScheduleAndWhatStopsTheRun) {
    TPreviewResult result;
    result.Written = true;
    link::TBlockTotals straight;
    straight.Form = "HJK160119";
    straight.Lines = 23;
    straight.Depreciation = 14469533;
    straight.BookValue = 388588322;
    link::TBlockTotals lease;
    lease.Form = "HJK160419";
    lease.Lines = 1;
    lease.Depreciation = -300;
    result.Blocks = {straight, lease};
    {
        const TPreviewWindow window(result, nullptr);
        EXPECT_EQ(window.Rows(), (std::vector<std::vector<std::string>>{
                                     {"定額法（HJK160119）", "23", "14,469,533", "388,588,322"},
                                     {"リース期間定額法（HJK160419）", "1", "-300", "－"}}));
        EXPECT_EQ(window.StopLines(), Lines{"作成を止める資産はありません。"});
    }
    result = {};
    result.RunMessages = {"例外エラー\r取得年月が設定されていません。\r資産名:机\r"};
    EXPECT_EQ(TPreviewWindow(result, nullptr).StopLines(),
              Lines{"例外エラー 取得年月が設定されていません。 資産名:机"});
    result.Stops = {{"取得年月が設定されていません。", 4, "資産名:机"},
                    {"耐用年数が償却率表の範囲外です。", 5, "資産名:棚"}};
    EXPECT_EQ(TPreviewWindow(result, nullptr).StopLines(),
              (Lines{"資産名:机　取得年月が設定されていません。",
                     "資産名:棚　耐用年数が償却率表の範囲外です。"}));
    EXPECT_EQ(GroupedYen(0), "0");
    EXPECT_EQ(GroupedYen(999), "999");
    EXPECT_EQ(GroupedYen(-1000), "-1,000");
}

}  // namespace
}  // namespace ruvato::wizard::test
