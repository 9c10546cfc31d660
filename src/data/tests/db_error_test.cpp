// The error report: explanations, log files, messages and the lost connection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "data/db_error.h"
#include "data_test_support.h"
#include "platform/app_settings.h"
#include "util/sjis.h"

namespace ruvato::data::test {
namespace {

using platform::MsgKind;

// Closing text appended after the explanation whenever a report ends the application; the shown
// message is the explanation plus this, plus kNote outside the server place.
constexpr const char* kShutdown =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示"
    "される場合があります）\rアプリケーションが終了しましたら再起動して下さい。\r";
// Added after kShutdown only when the place is not the server place: the consistency-check case
// with kPlaceServer leaves it off, and the default place in the next case keeps it.
constexpr const char* kNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";
// Shown in place of an explanation when a lost connection cannot be reattached, followed by
// kShutdown and kNote.
constexpr const char* kNetworkLost =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断"
    "されました。";

// GetIbErrorMessage picks its text from the error code and the SQL code together: 335544788 has a
// text only with -901, 336330817 only with -902, and 336330766 matches with SQL code 0. A code
// without a row, including 0, gives a single space rather than an empty string.
TEST(IbErrorMessage, TableOfCodes) {
    struct Case {
        std::int64_t code;
        int sql;
        const char* text;
    } cases[] = {
        {335544321, -802,
         "（算術式の例外，数値のオーバーフロー，文字列の切り捨てのいずれかが発生しました）"},
        {335544322, -901, "（データベースキーが無効です）"},
        {335544354, -901, "（データベースキーが無効です）"},
        {335544333, -902, "（isc 内部のソフトウェア一貫性チェック）"},
        {335544335, -902, "（データベースファイルが破損している可能性があります）"},
        {335544344, -902, "（ファイルの入出力エラーが発生しました）"},
        {335544345, -901, "（NO WAIT トランザクションのロックが衝突しています）"},
        {335544466, -530,
         "（他のテーブルが参照しているか？ "
         "又は、マスターが登録されていません。,『キーの追加・削除・変更はできません』）"},
        {335544665, -803,
         "（同じコードが登録されています。「PRIMARY KEY またはUNIQUE KEY 制約に違反」）"},
        {335544701, -901, "（符号なし16 ビット整数を入力してください）"},
        {335544788, -901,
         "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりま"
         "せん。）"},
        {335544788, -902, " "},
        {336330766, 0, "（データベースの上書きはできません。）"},
        {336330817, -902, "（ディレクトリ名・データーベスに全角文字は使用できません。）"},
        {336330817, -901, " "},
        {335544721, -902, " "},
        {335544379, 0, " "},
        {335544702, 0, " "},
        {0, 0, " "},
    };
    // Both codes go into the failure message because several rows share an error code.
    for (const auto& c : cases) {
        EXPECT_EQ(GetIbErrorMessage(c.code, c.sql), c.text) << c.code << " " << c.sql;
    }
}

// Scans codes 335544300 to 335544779; each listed code must get a text framed in full-width
// parentheses, and each gap, such as 335544379 or 335544385, must get " ".
TEST(IbErrorMessage, EveryListedCodeHasAParenthesisedText) {
    // Bounds are inclusive; the eleven ranges hold 58+5+1+10+14+4+16+7+18+36+196 = 365 codes.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {
        {335544321, 335544378}, {335544380, 335544384}, {335544386, 335544386},
        {335544388, 335544397}, {335544403, 335544416}, {335544418, 335544421},
        {335544424, 335544439}, {335544441, 335544447}, {335544450, 335544467},
        {335544469, 335544504}, {335544506, 335544701}};
    int count = 0;
    // The upper bound stops short of 335544788, which is counted apart in the final check.
    for (std::int64_t code = 335544300; code < 335544780; ++code) {
        bool listed = false;
        for (const auto& r : ranges) {
            listed = listed || (code >= r.first && code <= r.second);
        }
        const std::string text = GetIbErrorMessage(code, -901);
        if (!listed) {
            EXPECT_EQ(text, " ") << code;
            continue;
        }
        ++count;
        EXPECT_EQ(text.rfind("（", 0), 0u) << code;
        // Each full-width parenthesis takes three bytes in UTF-8, so six bytes is the bare pair,
        // and the last three bytes are compared with the closing one.
        EXPECT_GE(text.size(), 6u) << code;
        EXPECT_EQ(text.substr(text.size() - 3), "）") << code;
    }
    // 365 codes from the ranges plus the three codes outside the scan make 368.
    EXPECT_EQ(count + 3, 368);  // with 335544788, 336330766, 336330817
}

class ErrorReport : public DataTest {};

TEST_F(ErrorReport, LogsTwoLinesShowsMessageWithDetail) {
    // The shown text is the user message, a detail header, the code, the driver message with each
    // newline turned into \r, and the explanation for 335544345 with -901.
    ReportDatabaseError(335544345, -901, "lock conflict on no wait transaction\n-deadlock",
                        "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。", true);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              "ログイン情報の削除に失敗しました。\r\r[詳細情報]\rIBXエラーコード:335544345\r"
              "lock conflict on no wait transaction\r-deadlock\r（NO WAIT "
              "トランザクションのロックが衝突しています）");
    // The sink records kind and buttons as well as text; a database error box is an error with
    // only an OK button.
    EXPECT_EQ(sink_.Entries()[0].kind, MsgKind::Error);
    EXPECT_EQ(sink_.Entries()[0].buttons, platform::MsgButtons::Ok);

    // Each report writes two log lines: a header with a timestamp and settings fields, then the
    // error line.
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    // DBName is host and database joined by a colon; with both empty the field is just ':', and
    // the next case sets HostName to get 'srv1:'.
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(
            R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2},PC-01,100000123,Serial=,AppVer=,DBName=:,DataVer=)")))
        << lines[0];
    // In the log the driver message's newline becomes a space, and the explanation sits between
    // the SQL code in parentheses and the comma before the message.
    EXPECT_EQ(lines[1],
              "Error=TDM.DeleteLogonInfo [335544345] (-901) （NO WAIT "
              "トランザクションのロックが衝突しています）,lock conflict on no wait transaction "
              "-deadlock");
    // After one report the last-error file holds the same two lines as the log.
    EXPECT_EQ(LastErrorLines(), lines);
    // Shift_JIS on disk.
    const std::string raw = ReadBytes(root_ / "log" / "ErrFbAccess.log");
    EXPECT_NE(raw.find(util::ToCp932("トランザクション")), std::string::npos);
}

// Two reports append four lines to the log, while the last-error file is rewritten with only the
// second report's pair.
TEST_F(ErrorReport, LogGrowsLastErrorFileKeepsOnlyTheLatest) {
    platform::AppSettings().HostName = "srv1";
    ReportDatabaseError(335544344, -902, "first", "P1", "", false);
    ReportDatabaseError(335544999, -1, "second", "P2", "", false);
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find(",DBName=srv1:,"), std::string::npos);
    EXPECT_EQ(log[1], "Error=P1 [335544344] (-902) （ファイルの入出力エラーが発生しました）,first");
    EXPECT_EQ(log[3], "Error=P2 [335544999] (-1)  ,second");  // no row: " " as explanation
    const auto last = LastErrorLines();
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[1], log[3]);
    EXPECT_TRUE(Texts().empty());  // empty user message: nothing shown
}

// Network error 335544721 without the reconnect flag is logged but not shown, even with a user
// message, and the connection is not marked lost.
TEST_F(ErrorReport, NetworkErrorWithoutReconnectOnlyLogs) {
    ReportDatabaseError(335544721, -902, "Unable to complete network request", "TDM.X",
                        "失敗しました。", false);
    EXPECT_EQ(LogLines().size(), 2u);
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(ConnectionLost());
}

// Code 335544333 replaces the user message with its explanation and the shutdown text, calls the
// Terminate hook once and marks the connection lost.
TEST_F(ErrorReport, ConsistencyCheckEndsTheApplicationOnce) {
    int terminated = 0;
    // The hook counts terminations instead of ending the process, so the case can go on after the
    // report.
    Run().Hooks.Terminate = [&] { ++terminated; };
    platform::AppSettings().PlaceKind = platform::kPlaceServer;
    ReportDatabaseError(335544333, -902, "internal", "TDM.A", "ignored", true);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], std::string("（isc 内部のソフトウェア一貫性チェック）") + kShutdown);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(ConnectionLost());

    // Once the connection is marked lost, a later report adds no log lines, no message and no
    // second termination.
    ReportDatabaseError(335544345, -901, "later", "TDM.B", "また失敗", true);
    EXPECT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(terminated, 1);
}

TEST_F(ErrorReport, ShutdownMessageHasTheNoteInTheLocalPlace) {
    ReportDatabaseError(335544333, -902, "internal", "TDM.A", "", false);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0],
              std::string("（isc 内部のソフトウェア一貫性チェック）") + kShutdown + kNote);
}

// Neither a missing log folder nor a directory in the log file's place stops the message from
// being shown.
TEST_F(ErrorReport, LoggingFailureDoesNotBreakTheReport) {
    platform::AppSettings().LogFolder = (root_ / "missing" / "log").string();
    ReportDatabaseError(335544344, -902, "x", "TDM.A", "メッセージ", false);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].rfind("メッセージ\r\r[詳細情報]\r", 0), 0u);

    // A log file that cannot be written (a folder in its place).
    platform::AppSettings().LogFolder = (root_ / "log").string();
    // A directory named like the log file makes opening that file for writing fail while the
    // folder itself exists.
    fs::create_directories(root_ / "log" / "ErrFbAccess.log");
    ReportDatabaseError(335544344, -902, "y", "TDM.B", "二つ目", false);
    EXPECT_EQ(Texts().size(), 2u);
    // The last-error file still gets its two lines when the main log cannot be written.
    EXPECT_EQ(LastErrorLines().size(), 2u);
}

// ShowErrorWithDetail adds the detail block only for a non-empty detail; ShowCommaLines turns each
// comma into \r and drops everything from "//" onward.
TEST_F(ErrorReport, ShowErrorWithDetailAndCommaLines) {
    // Of the five calls, only this empty one leaves no entry, which is why four entries are
    // expected.
    ShowErrorWithDetail("", "", MsgKind::Error);
    EXPECT_TRUE(Texts().empty());
    ShowErrorWithDetail("本文", "", MsgKind::Warning);
    ShowErrorWithDetail("本文", "詳細", MsgKind::Information);
    ShowCommaLines("前半,後半//注釈,無視", MsgKind::Warning);
    std::string many;
    // Sixty parts, "0," to "59,", each ending in a comma.
    for (int i = 0; i < 60; ++i) {
        many += std::to_string(i) + ",";
    }
    ShowCommaLines(many, MsgKind::Error);
    const auto entries = sink_.Entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "本文");
    EXPECT_EQ(entries[0].kind, MsgKind::Warning);
    EXPECT_EQ(entries[1].text, "本文\r\r[詳細情報]\r詳細");
    EXPECT_EQ(entries[2].text, "前半\r後半\r");
    int parts = 0;
    for (char c : entries[3].text) {
        parts += c == '\r' ? 1 : 0;
    }
    // Sixty comma-ended parts yield only 51 line breaks, so ShowCommaLines keeps a limited number
    // of parts.
    EXPECT_EQ(parts, 51);
}

// The network failure with the reconnect flag: both databases are reattached
// silently; when the system database cannot be reattached, the application ends.
TEST_F(ErrorReport, ReconnectReattachesBothDatabases) {
    // Both databases are made and attached before the report, so the reconnect path has two
    // attachments to reattach.
    MakeSystemDb();
    MakeDatasetDb();
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    ASSERT_TRUE(dm.fnAccDatConnected("", "", 0));
    // With the reconnect flag this code becomes a silent reattachment: the user message is not
    // shown.
    ReportDatabaseError(335544721, -902, "network", "TDM.X", "失敗しました。", true);
    EXPECT_TRUE(dm.IBDatabaseDEF().Connected());
    EXPECT_TRUE(dm.IBDatabaseDAT().Connected());
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(ConnectionLost());
}

// With the system database file removed, reattaching fails, so the report shows that failure, then
// the network-lost text, and terminates once.
TEST_F(ErrorReport, FailedReconnectEndsTheApplication) {
    MakeSystemDb();
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    int terminated = 0;
    Run().Hooks.Terminate = [&] { ++terminated; };
    fs::remove(SystemDbPath());  // the open attachment keeps working; a new one fails
    ReportDatabaseError(335544721, -902, "network", "TDM.X", "失敗しました。", true);
    EXPECT_TRUE(ConnectionLost());
    // The user is told once and the end asked for once: the dataset is not
    // tried without its server.
    EXPECT_EQ(terminated, 1);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    // The failed reattachment is reported like any other database error, with its own user message
    // and the I/O error code 335544344 from the failed attach.
    EXPECT_EQ(texts[0].rfind("システムデータベースの接続処理に失敗しました。\r\r[詳細情報]\r"
                             "IBXエラーコード:335544344\r",
                             0),
              0u)
        << texts[0];
    // kNote is present because the place is left at its default.
    EXPECT_EQ(texts[1], std::string(kNetworkLost) + kShutdown + kNote);
    // The network error and the failed reattachment are both logged.
    EXPECT_EQ(LogLines().size(), 4u);
}

// A connection that broke (the server went away) is tried again whatever the
// operation asked for: reattached silently, or the user told once and the end
// asked for. No box of the broken statement itself.
TEST_F(ErrorReport, BrokenConnectionIsTriedAgainWhateverTheFlag) {
    MakeSystemDb();
    TDM& dm = DM();
    ASSERT_TRUE(dm.fnAccDefConnected("", 1));
    int terminated = 0;
    Run().Hooks.Terminate = [&] { ++terminated; };
    // 335544726 is reattached even with the reconnect flag false: no box, not lost, system
    // database still connected.
    ReportDatabaseError(335544726, -902, "Error reading data from the connection.", "TDM.X",
                        "失敗しました。", false);
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(ConnectionLost());
    EXPECT_TRUE(dm.IBDatabaseDEF().Connected());

    fs::remove(SystemDbPath());
    // The second broken-connection code takes the same path, and here the reattachment fails
    // because the file is gone.
    ReportDatabaseError(335544727, -902, "Error writing data to the connection.", "TDM.X",
                        "失敗しました。", false);
    EXPECT_TRUE(ConnectionLost());
    EXPECT_EQ(terminated, 1);
    const auto texts = Texts();
    // As in the failed reconnect case, the first text is the reattachment failure and the second
    // is the network-lost notice.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], std::string(kNetworkLost) + kShutdown + kNote);
}

}  // namespace
}  // namespace ruvato::data::test
