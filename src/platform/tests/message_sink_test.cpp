/*
 * Checks the message sinks, how Messages() and AppSettings() resolve through nested TPlatformRun
 * scopes, and the save-location checks that may ask before moving a path. RecordingMessageSink
 * keeps each shown message and answers from a queue of preset results.
 */
#include "platform/message_sink.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/app_settings.h"
#include "platform/folders.h"
#include "platform/save_location.h"
#include "platform/tests/test_root.h"

namespace ruvato::platform {
namespace {
using testing::RootedTest;
namespace fs = std::filesystem;

TEST(MessageSinkTest, ConsoleShowsLinesAndRecorderAnswersFromItsQueue) {
    // Every '\r' becomes '\n', including doubled and trailing ones, after the kind prefix.
    EXPECT_EQ(ConsoleMessageSink::Format(MsgKind::Error, "一行目\r二行目\r\r三行目\r"),
              "[エラー] 一行目\n二行目\n\n三行目\n");
    RecordingMessageSink recorder;
    // The first Show takes the queued No. Once the queue is empty, YesNo answers Yes and OkCancel
    // answers Ok.
    recorder.QueueAnswer(MsgResult::No);
    EXPECT_EQ(recorder.Show(MsgKind::Confirmation, "a", MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(recorder.Show(MsgKind::Confirmation, "b", MsgButtons::YesNo), MsgResult::Yes);
    EXPECT_EQ(recorder.Show(MsgKind::Warning, "c", MsgButtons::OkCancel), MsgResult::Ok);
    auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].kind, MsgKind::Warning);
    EXPECT_EQ(entries[2].text, "c");
    EXPECT_EQ(entries[2].buttons, MsgButtons::OkCancel);

    // Before a run, with a run whose sink is set, and after: the console, the
    // run's sink, the console again; a nested run has its own sink.
    IMessageSink* console = &Messages();
    {
        // Messages() is the run's Sink only once that is set. A nested run starts with no sink and
        // its own Settings, and leaving it restores the outer run's. Outside any run, AppSettings
        // throws.
        TPlatformRun run;
        EXPECT_EQ(&Messages(), console);
        run.Sink = &recorder;
        EXPECT_EQ(&Messages(), &recorder);
        {
            TPlatformRun inner;
            EXPECT_EQ(&Messages(), console);
            inner.Settings.HostName = "inner";
            EXPECT_EQ(AppSettings().HostName, "inner");
        }
        EXPECT_EQ(&Messages(), &recorder);
        EXPECT_EQ(AppSettings().HostName, "");
    }
    EXPECT_EQ(&Messages(), console);
    EXPECT_THROW(AppSettings(), std::logic_error);
}

// A sink without multi-line boxes shows the lines joined, with the OK button.
TEST(MessageSinkTest, LinesOfASinkWithoutColoursAreJoined) {
    RecordingMessageSink recorder;
    // The lines are joined with '\r', their colour values are dropped, and the message is shown
    // with the OK button.
    EXPECT_EQ(recorder.ShowLines(MsgKind::Information, "選択データの状態",
                                 {{"一行目", 0}, {"二行目", 0x0000FF}}),
              MsgResult::Ok);
    const auto entries = recorder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, MsgKind::Information);
    EXPECT_EQ(entries[0].text, "一行目\r二行目");
    EXPECT_EQ(entries[0].buttons, MsgButtons::Ok);
}

class SaveLocationTest : public RootedTest {};

// Without UAC a folder gains a trailing '/' unless it is "/", and file paths stay as given.
TEST_F(SaveLocationTest, WithoutUacOnlyNormalises) {
    EXPECT_FALSE(IsUacOn());
    std::string folder = "/";
    EXPECT_TRUE(CheckSaveFolder(folder));
    EXPECT_EQ(folder, "/");
    folder = "/srv/out";
    EXPECT_TRUE(CheckSaveFolder(folder));
    EXPECT_EQ(folder, "/srv/out/");
    std::string file = "/a.xml";
    EXPECT_TRUE(CheckSaveFile(file));
    EXPECT_EQ(file, "/a.xml");
    file = "bare.xml";
    EXPECT_TRUE(CheckSaveFile(file));
    EXPECT_EQ(file, "bare.xml");
}

// Answers are used in order. Yes moves the root-level file into Documents, No makes the check of
// "/" fail, and /srv passes without asking, so two messages are shown.
TEST_F(SaveLocationTest, WithUacTheDriveRootOffersTheDocumentsFolder) {
    RecordingMessageSink sink;
    sink.QueueAnswer(MsgResult::Yes);
    sink.QueueAnswer(MsgResult::No);
    std::string file = "/a.xml";
    EXPECT_TRUE(CheckSaveFileWith(file, true, sink));
    EXPECT_EQ(file, GetDocumentsFolder() + "/a.xml");
    std::string folder = "/";
    EXPECT_FALSE(CheckSaveFolderWith(folder, true, sink));
    folder = "/srv";
    EXPECT_TRUE(CheckSaveFolderWith(folder, true, sink));
    auto shown = sink.Entries();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, MsgKind::Warning);
    EXPECT_EQ(shown[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(shown[0].text,
              "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得して"
              "ください。\r\r代わりに［ドキュメント］フォルダに保存しますか？\r");
}

}  // namespace
}  // namespace ruvato::platform
