#pragma once
// A fresh world per test: RUVATO_ROOT, the application settings, a recording
// message sink, the data module, and throwaway databases made by schema/create-db.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/fb.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"

namespace ruvato::data::test {

namespace fs = std::filesystem;

class DataTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Creates a database of the schema variant at `path` (folders made as needed).
    static void MakeDb(const std::string& variant, const std::string& path);
    // The system database in SystemDataFolder, the dataset in DatasetFolder.
    void MakeSystemDb(const std::string& variant = "system");
    void MakeDatasetDb(const std::string& variant = "dataset");
    std::string SystemDbPath() const;
    std::string DatasetDbPath() const;

    // A separate attachment (as the database owner) for seeding and checking.
    static fb::Attachment Open(const std::string& path);
    // Runs statements in one committed transaction.
    static void Exec(const std::string& path, const std::vector<std::string>& sql);
    // The first column of the first row as text (empty when no row).
    static std::string Query(const std::string& path, const std::string& sql);
    static int QueryInt(const std::string& path, const std::string& sql);

    // The message boxes shown so far, as texts.
    std::vector<std::string> Texts() const;
    // The lines of the error log files (CP932 decoded; CR LF line ends checked).
    std::vector<std::string> LogLines() const;
    std::vector<std::string> LastErrorLines() const;
    static std::string ReadBytes(const fs::path& file);

    std::string Root() const { return root_.string(); }
    // The test's run: its hooks are empty until the test fills them.
    TDataRun& Run() { return *dataRun_; }

    fs::path root_;
    platform::RecordingMessageSink sink_;
    std::unique_ptr<platform::TPlatformRun> platformRun_;
    std::unique_ptr<TDataRun> dataRun_;
};

// The Shift_JIS bytes of a UTF-8 text as a SQL literal x'..' (no conversion by the engine).
std::string HexLiteral(const std::string& utf8);

}  // namespace ruvato::data::test
