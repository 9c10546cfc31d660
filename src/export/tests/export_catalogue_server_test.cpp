// ruvato-export --list and --all in client/server mode, against the private
// Firebird server of the test run (scripts/fbserver.sh): skipped when none answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "export/tests/export_test_support.h"
#include "testsupport/ports.h"
#include "util/ini_file.h"

namespace ruvato::exportrun::test {
namespace {

namespace fs = std::filesystem;

std::string Description() {
    std::string text = SystemSection();
    for (int slot : {1, 2}) {
        text += "[dataset:" + std::to_string(slot) + "]\nname = 会社" + std::to_string(slot) +
                "\ncompany = 株式会社" + std::to_string(slot) + "\ncode = 300" +
                std::to_string(slot) +
                "\nkind = 法人\nnendo = 4\nperiod = 2024/04/01 - 2025/03/31\n"
                "asset.01 = 1 | 1 | 1560 | 机 | 2020/01/01 | 8 | 100000\n\n";
    }
    return text;
}

// The catalogue of a system database that only the server reaches (the product
// ini's stand-alone place points nowhere): listed and exported by code, byte for
// byte as the stand-alone export of each folder wrote them before.
TEST(ExportCatalogueOnServer, ListAndAllThroughTheServer) {
    const testsupport::PrivateServer server = testsupport::FindPrivateServer();
    if (!server.Running())
        GTEST_SKIP() << "no private Firebird server (RUVATO_FB_SERVER_DIR, RUVATO_FB_PORT)";
    const fs::path dir =
        fs::path(server.dir) / "data" / ("catalogue-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const DemoMachine m(dir, Description());
    const fs::path byFolder = dir / "by-folder";
    const fs::path outDir = dir / "out";
    fs::create_directories(byFolder);
    fs::create_directories(outDir);
    WriteBytes(dir / "pw", "test10\n");
    ProgramRun run =
        m.Export({"--out-dir", byFolder.string(), m.Dataset(1).string(), m.Dataset(2).string()});
    ASSERT_EQ(run.status, 0) << run.err;

    const fs::path systemFolder = m.Dataset(1).parent_path();
    {
        util::IniFile ini(systemFolder.parent_path() / "mracc.ini");
        ini.WriteString("APPLICATION", "CONNECT", "1");
        ini.WriteString("LOCAL", "SYSDIR", (dir / "nowhere").string());
        ini.WriteString("SERVER", "HOSTNAME", server.Host());
        ini.WriteString("SERVER", "SYSDIR", systemFolder.string());
        ASSERT_TRUE(ini.Save());
    }
    const std::vector<std::string> logon = {"--operator", "10", "--password-file",
                                            (dir / "pw").string()};
    std::vector<std::string> args = {"--list"};
    args.insert(args.end(), logon.begin(), logon.end());
    run = m.Export(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("3002    会社2"), std::string::npos) << run.out;

    args = {"--all", "--out-dir", outDir.string()};
    args.insert(args.end(), logon.begin(), logon.end());
    run = m.Export(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Entries(outDir), (std::vector<std::string>{"3001.xml", "3002.xml"}));
    EXPECT_EQ(ReadBytes(outDir / "3001.xml"), ReadBytes(byFolder / "0001.xml"));
    EXPECT_EQ(ReadBytes(outDir / "3002.xml"), ReadBytes(byFolder / "0002.xml"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace ruvato::exportrun::test
