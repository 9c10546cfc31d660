#pragma once
// Fixtures of the logon tests: a fresh folder per test with a product ini and a
// system database built by the fixture library, the data module, and a
// recording message sink.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "application/run_context.h"
#include "data/fb/fb.h"
#include "fixture/fixture.h"
#include "platform/message_sink.h"
#include "testsupport/ports.h"

namespace ruvato::datasel::test {

namespace fs = std::filesystem;

inline constexpr const char* kDisplayName = "ルヴァト連動コンポーネント";

// Operators of the fixture: 123 (password "Pass-123", office, level 9, both
// flags) and 45 (password "" , level 1).
fixture::SystemDbDesc StandardSystem(const std::string& variant = "system");

class LogonTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the system database `folder`/mraccdef.fdb.
    void BuildSystemDb(const fs::path& folder, const fixture::SystemDbDesc& desc);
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
    // The test's run; its hooks are empty until the test fills them.
    std::unique_ptr<application::TRunContext> run_;
};

// A logon test against the private server: skipped when none answers, else a
// fresh folder below the server's data root, "<prefix>-<pid>-<test name>",
// holding the standard system database; removed at the end. SetUpOnServer()
// goes on from there unless the set-up failed.
class ServerLogonTest : public LogonTest {
  protected:
    explicit ServerLogonTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() final;
    void TearDown() override;
    virtual void SetUpOnServer() {}

    // The system database through the server.
    std::string Remote() const;
    // The folder of slot `slot` ("DATA/%.4d") below the test's folder.
    std::string SlotPath(int slot) const;

    // Dataset "00<slot>" of "株式会社サーバー<slot>" (fiscal year 35, 2024-04-01
    // to 2025-03-31) that operators 123 and 45 may open.
    static fixture::DatasetDesc ServerDatasetDesc(int slot);
    // The dataset of `desc` in its slot folder with its catalogue row, built with
    // the embedded engine: before the server opens the system database.
    void AddServerDataset(const fixture::DatasetDesc& desc);
    // The data module connected to the system database through the server, the
    // program running as operator 45 ("山田花子") of the client/server place with
    // fresh operator settings and no dataset chosen; the system data folder is
    // then the server's "DATA" folder.
    void ConnectAsOperator45();

    testsupport::PrivateServer server_;
    fs::path serverDir_;

  private:
    std::string prefix_;
    std::unique_ptr<fixture::SchemaCache> cache_;
};

}  // namespace ruvato::datasel::test
