#pragma once
// Fixtures of the logon tests: a fresh folder per test with a product ini and a
// system database built by the fixture library, the data module, and a
// recording message sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/fb/fb.h"
#include "fixture/fixture.h"
#include "platform/message_sink.h"

namespace ruvato::datasel::test {

namespace fs = std::filesystem;

inline constexpr const char* kDisplayName = "ルヴァト連動コンポーネント";

// Operators of the fixture: 123 (password "Pass-123", office, level 9, both
// flags) and 45 (password "" , level 1).
fixture::SystemDbSpec StandardSystem(const std::string& variant = "system");

class LogonTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the system database `folder`/mraccdef.fdb.
    void BuildSystemDb(const fs::path& folder, const fixture::SystemDbSpec& spec);
    // Writes a product ini with CONNECT and the LOCAL and SERVER sections.
    void WriteProductIni(int connect, const std::string& localDir, const std::string& serverHost,
                         const std::string& serverDir);

    // A separate attachment to a database (embedded for a path, else through
    // the server), for seeding and checking.
    static data::fb::Attachment Open(const std::string& connStr);
    static void Exec(const std::string& connStr, const std::vector<std::string>& sql);
    static int QueryInt(const std::string& connStr, const std::string& sql);

    std::vector<std::string> Texts() const;
    std::string IniBytes() const;

    fs::path root_;
    fs::path sysDir_;  // LOCAL SYSDIR of the product ini
    platform::RecordingMessageSink sink_;
};

// The private Firebird server of the test run: its folder and "127.0.0.1/<port>",
// or an empty host when none answers.
struct ServerPlace {
    std::string dir;
    std::string host;
};
ServerPlace FindServer();
// A loopback port where nothing listens.
int UnusedPort();

}  // namespace ruvato::datasel::test
