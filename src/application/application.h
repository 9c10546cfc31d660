#pragma once
// The program's start and end around the main window: the instance guard, the
// caller's argument, AppInfo.ini, the export object and its version gate,
// InitializeApplication, and the one result message to a calling program.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/com_data_export.h"
#include "platform/caller.h"
#include "platform/message_sink.h"
#include "platform/named_mutex.h"
#include "startup/caller_args.h"

namespace ruvato::application {

// LinkResult values.
inline constexpr int kLinkCreated = 0;
inline constexpr int kLinkCancelled = 1;
inline constexpr int kLinkFailed = 2;

inline constexpr const char* kApplicationTitle = "連動ﾃﾞｰﾀの作成";
inline constexpr const char* kDisplayName = "ルヴァト連動コンポーネント";

using ExportFactory = std::function<std::unique_ptr<link::TComDataExport>(
    std::int32_t mode, bool calledMode, std::string exportFile)>;

class TApplicationRun {
  public:
    TApplicationRun(platform::IMessageSink& messages, ExportFactory makeExport);
    // Runs Finish() when it has not run yet.
    ~TApplicationRun();
    TApplicationRun(const TApplicationRun&) = delete;
    TApplicationRun& operator=(const TApplicationRun&) = delete;

    // Tests the accounting product's mutexes and our own, then holds ours.
    // False: the one message was shown and the process is to end.
    bool Guard();
    // The accounting product's and its tools' mutexes only (a program that
    // may run beside the wizard and other copies of itself). False: the
    // message was shown.
    bool GuardProduct();

    // The main form's creation without the window: the argument (the caller's
    // window is disabled), AppInfo.ini read from `exeFolder` and published, the
    // export object and the version gate. False: the message was shown; Finish()
    // still tells a caller whose argument was read.
    bool CreateMainForm(const std::vector<std::string>& args, const std::string& exeFolder);

    // LoadStartupSettings, the title, and the data module (when a factory is
    // given). False: the failure text was shown (error, Yes).
    bool InitializeApplication(const std::function<void()>& createDataModule = {});

    // The end of the main window: the export object writes its settings, the
    // caller's window is enabled and raised, and a caller gets its one message
    // with CallerParam and LinkResult. Runs once.
    void Finish();

    int LinkResult = kLinkFailed;
    const startup::TCallerArgs& Caller() const { return caller_; }
    link::TComDataExport* Export() const { return export_.get(); }
    bool Page4Present() const { return !caller_.called; }
    std::string Title() const { return title_; }
    std::string DocumentsFolder;
    std::string SystemDrive;

  private:
    platform::IMessageSink& messages_;
    ExportFactory makeExport_;
    std::optional<platform::NamedMutex> mutex_;
    startup::TCallerArgs caller_;
    std::unique_ptr<platform::CallerEndpoint> endpoint_;
    std::unique_ptr<link::TComDataExport> export_;
    std::string title_ = kApplicationTitle;
    bool finished_ = false;
};

}  // namespace ruvato::application
