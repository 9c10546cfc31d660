// The database server dies in the middle of an export: the dataset is read through
// a Firebird server of the test's own (client/server mode), and the server is
// killed after the run has started, once before the first row and once while the
// rows are coming in. The run must end with the export's reading error, leave no
// file (an existing target untouched, no temporary file) and change neither the
// catalogue nor the dataset's mracc.ini.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "data/data_module.h"
#include "data/data_run.h"
#include "data/fb/fb.h"
#include "export/dataset_export.h"
#include "fault_support.h"
#include "fixture/fixture.h"
#include "link/hojin_zei_genka_data_export.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "platform/registry.h"
#include "util/date.h"

namespace ruvato::faults {
namespace {

namespace fs = std::filesystem;

// Bytes this process has received from the server on `port` so far (every
// loopback TCP connection of the process to that port).
unsigned long long BytesFromServer(int port) {
    unsigned long long total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != port) {
            continue;
        }
        tcp_info info{};
        socklen_t infoLen = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLen) == 0) {
            total += info.tcpi_bytes_received;
        }
    }
    return total;
}

std::string CatalogueRow(const fs::path& systemDb) {
    data::fb::Attachment att = data::fb::Attach(
        systemDb.string(), data::fb::AttachOptions().user(fixture::DatabaseOwner()).embedded(true));
    data::fb::Transaction tra = att.startTransaction();
    data::fb::Statement st = att.prepare(
        tra,
        "SELECT CAST(REC AS VARCHAR(12)) AS C1, CAST(DATA_STATUS AS VARCHAR(12)) AS C2, "
        "SHOUGOU AS C3, PASNAME AS C4, CAST(KISHU AS VARCHAR(30)) AS C5, "
        "CAST(KIMATU AS VARCHAR(30)) AS C6, VER_TEXT AS C7, CAST(DATALOCK AS VARCHAR(12)) AS C8 "
        "FROM DATALIST ORDER BY REC");
    data::fb::ResultSet rs = st.openCursor(tra);
    std::string rows;
    while (rs.next()) {
        for (std::size_t i = 0; i < rs.fieldCount(); ++i) {
            const std::string name = rs.fieldName(i);
            rows += rs.isNull(name) ? "<null>" : rs.getTrimmedString(name);
            rows += '|';
        }
        rows += '\n';
    }
    rs.close();
    tra.commit();
    return rows;
}

enum class KillAt { RunStarted, RowsArriving };

class ServerLoss : public ::testing::TestWithParam<KillAt> {};

TEST_P(ServerLoss, TheExportFailsAndLeavesEverythingAsItWas) {
    TempDir dir;
    const fs::path data = dir / "data";
    const fs::path systemDb = data / "mraccdef.fdb";
    const fs::path folder = data / "0001";
    fs::create_directories(data);
    fixture::SystemDbDesc system;
    system.operators = {{10, "試験 太郎", 9, "test10"}};
    fixture::BuildSystemDatabase(systemDb, system);
    fixture::DatasetDesc desc;
    desc.company = "株式会社停止試験";
    desc.code = "0001";
    desc.nendo = 3;
    desc.kishu = util::EncodeDate(2024, 4, 1);
    desc.kimatu = util::EncodeDate(2025, 3, 31);
    // Far more rows than the client fetches in one batch: the kill below lands
    // while most of them are still on the server.
    desc.generate = GetParam() == KillAt::RowsArriving ? 20000 : 50;
    desc.operatorCodes = {10};
    fixture::BuildDataset(folder, desc, systemDb);

    OwnServer server(dir / "server");
    ASSERT_TRUE(server.Running()) << server.Failure();

    platform::TPlatformRun platformRun;
    data::TDataRun dataRun;
    auto& app = platform::AppSettings();
    app.PlaceKind = platform::kPlaceServer;
    app.HostName = server.Host();
    app.DatabaseUser = "MARLO";
    app.DatabasePassword = "qilbon";
    app.LogFolder = (dir / "log").string();
    fs::create_directories(app.LogFolder);
    platform::RecordingMessageSink moduleSink;
    platformRun.Sink = &moduleSink;
    dataRun.CreateDataModule();

    fs::create_directories(dir / "etc");
    WriteBytes(dir / "etc" / "registry.ini", "");
    platform::Registry registry(dir / "etc" / "registry.ini");
    link::TExportEnvironment env;
    env.ExePath = (dir / "bin" / "ruvato-export").string();
    env.CommonDataFolder = (dir / "common").string();
    env.HomeDir = "MarloZaimu";
    env.Registry = &registry;
    auto ex = std::make_unique<link::THojinZeiGenkaDataExport>(0, true, "", env);

    const fs::path outDir = dir / "out";
    fs::create_directories(outDir);
    const fs::path target = outDir / "0001.xml";
    WriteBytes(target, "the file of an earlier run\r\n");
    const std::string iniBefore = ReadBytes(folder / "mracc.ini");
    const std::string catalogueBefore = CatalogueRow(systemDb);

    std::atomic<bool> saving{false};
    std::atomic<bool> killed{false};
    std::atomic<bool> killedBeforeSaving{false};
    std::thread killer;
    const auto kill = [&] {
        if (!killed.exchange(true)) {
            killedBeforeSaving = !saving.load();
            server.Kill();
        }
    };
    platform::RecordingMessageSink sink;
    const exportrun::ProgressCallback progress = [&](exportrun::TRunPhase phase) {
        if (phase == exportrun::TRunPhase::Saving) {
            saving = true;
        }
        if (phase != exportrun::TRunPhase::Started) {
            return;
        }
        if (GetParam() == KillAt::RunStarted) {
            kill();
            return;
        }
        // Kill once the first rows have come in over the connection.
        const int port = server.Port();
        const unsigned long long start = BytesFromServer(port);
        killer = std::thread([&, start, port] {
            while (!saving && BytesFromServer(port) - start < 256 * 1024) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            kill();
        });
    };
    const exportrun::TDatasetOutcome out =
        exportrun::ExportDataset(*ex, folder.string(), target, false, sink, progress);
    if (killer.joinable()) {
        killer.join();
    }
    ASSERT_TRUE(killed);
    ASSERT_TRUE(killedBeforeSaving) << "the export finished before the server was killed";

    EXPECT_TRUE(out.Opened);
    EXPECT_EQ(out.Run.Result, exportrun::kRunFailed);
    EXPECT_EQ(out.Run.LinkResult, exportrun::kLinkFailed);
    std::vector<std::string> texts;
    for (const auto& e : sink.Entries()) {
        texts.push_back(e.text);
    }
    // The database error box, then export error 7, then the run's failure.
    ASSERT_EQ(texts.size(), 3u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << texts[0];
    EXPECT_EQ(texts[1], "減価償却資産の取得に失敗しました。\r\r");
    EXPECT_EQ(texts[2], "中間ファイルの作成に失敗しました。\r");
    for (const auto& e : sink.Entries()) {
        EXPECT_EQ(e.kind, platform::MsgKind::Error);
    }

    EXPECT_EQ(ReadBytes(target), "the file of an earlier run\r\n");
    EXPECT_EQ(Entries(outDir), std::vector<std::string>{"0001.xml"});
    EXPECT_FALSE(data::DM().IBDatabaseDAT().Connected());
    dataRun.DestroyDataModule();
    platformRun.Sink = nullptr;
    EXPECT_EQ(ReadBytes(folder / "mracc.ini"), iniBefore);
    EXPECT_EQ(CatalogueRow(systemDb), catalogueBefore);
}

INSTANTIATE_TEST_SUITE_P(Faults, ServerLoss,
                         ::testing::Values(KillAt::RunStarted, KillAt::RowsArriving),
                         [](const auto& info) {
                             return info.param == KillAt::RunStarted ? "BeforeTheFirstRow"
                                                                     : "WhileRowsArrive";
                         });

}  // namespace
}  // namespace ruvato::faults
