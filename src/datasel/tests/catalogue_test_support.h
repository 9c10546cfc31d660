#pragma once
// A fresh world per test for the catalogue tests: RUVATO_ROOT under a temporary
// folder of its own, the application settings, a recording message sink, the
// data module, and a system database (and datasets) made by the fixture builder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "application/run_context.h"
#include "data/data_module.h"
#include "data/fb/fb.h"
#include "fixture/fixture.h"
#include "platform/message_sink.h"

namespace ruvato::datasel::test {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Operators of the system database: 10 (administrator level), 30 (ordinary)
    // and 1005 (ordinary); the program runs as operator 30.
    virtual fixture::SystemDbDesc SystemDesc() const;

    fs::path DataRoot() const { return root_ / "data"; }
    fs::path SystemDb() const { return DataRoot() / "mraccdef.fdb"; }
    std::string SlotPath(int slot) const;

    // A dataset in slot folder "%.4d" with its catalogue row.
    fixture::DatasetReport AddDataset(fixture::DatasetDesc desc);
    // A dataset desc with a company, a code and a fiscal year.
    static fixture::DatasetDesc Desc(int slot, const std::string& company, const std::string& code);
    void AddFreeSlot(int slot);

    // Statements on a separate attachment, in one committed transaction.
    static void Exec(const fs::path& db, const std::vector<std::string>& sql);
    static std::string Query(const fs::path& db, const std::string& sql);
    static int QueryInt(const fs::path& db, const std::string& sql);
    static data::fb::Attachment Open(const fs::path& db);

    std::vector<std::string> Texts() const;

    fs::path root_;
    platform::RecordingMessageSink sink_;
    // The test's run; its hooks are empty until the test fills them.
    std::unique_ptr<application::TRunContext> run_;
    std::unique_ptr<fixture::SchemaCache> cache_;
};

// A catalogue test with a share folder tree of its own: the product's share
// folder, and the data root as the only root shared datasets may be taken to.
class ShareCatalogueTest : public CatalogueTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    fs::path ShareRoot() const { return root_ / "share"; }
    // The share copy of slot `slot` (folder "%.4d").
    std::string SharePath(int slot) const;
};

}  // namespace ruvato::datasel::test
