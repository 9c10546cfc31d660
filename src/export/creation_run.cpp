/*
 * Resolves the intermediate file's path and runs its creation. CreateLinkFile checks the target,
 * builds a save document, fills it through the export object and saves it, and it turns export
 * errors into shown messages and a result code. RunCreation wraps that call with progress phases,
 * catches anything that escapes, and maps the result to a link result and a final message.
 */
#include "export/creation_run.h"

#include <exception>
#include <stdexcept>

#include "export/target_check.h"
#include "link/data_export_error.h"
#include "link/xml_save_doc.h"
#include "platform/stop_signals.h"

namespace ruvato::exportrun {

namespace fs = std::filesystem;
using platform::MsgButtons;
using platform::MsgKind;

fs::path ResolveExportFile(const std::string& exportFile, const std::string& documentsFolder) {
    const fs::path file(exportFile);
    if (file.is_absolute()) {
        // lexically_normal removes "." and ".." parts as text, without looking at the disk; for
        // example "out/../a.xml" under folder D becomes D/a.xml.
        return file.lexically_normal();
    }
    return (fs::path(documentsFolder) / file).lexically_normal();
}

namespace {

// A stop asked for by a signal ends the run before the file is put in place:
// the document's temporary file goes with it.
void StopIfRequested() {
    if (platform::StopRequested()) {
        // This is a runtime_error rather than an export error, so CreateLinkFile does not catch it
        // and RunCreation reports it as a failure.
        throw std::runtime_error("stopped by " + platform::StopSignalName(platform::StopSignal()));
    }
}

}  // namespace

int CreateLinkFile(link::TComDataExport& ex, const fs::path& target,
                   platform::IMessageSink& messages, const ProgressCallback& progress,
                   std::int32_t* exportCode) {
    auto report = [&](TRunPhase phase) {
        // An empty std::function would throw if called, so it is only invoked when set.
        if (progress) {
            progress(phase);
        }
    };
    int result = kRunFailed;
    // This runs outside the try, so a refusal propagates without a message being shown here.
    RefuseUnsafeTarget(target, ex.DatabasePath);
    // The document lives only for this run; destroying it without a successful
    // save removes its temporary file.
    link::TXmlSaveDoc doc("1.0", "", "Shift_JIS", target);
    try {
        ex.SetSystemNode(doc);
        ex.SetBasicNode(doc);
        ex.WriteLinkData(doc);
        // The stop is checked after all data are written and before the save, so nothing reaches
        // the target.
        StopIfRequested();
        report(TRunPhase::Saving);
        doc.SaveAs(target);
        result = kRunCreated;
    } catch (const link::EDataExportError& e) {
        report(TRunPhase::Stopped);
        if (exportCode != nullptr) {
            *exportCode = e.Code;
        }
        const std::string text = std::string(e.what()) + "\r" + e.Detail + "\r";
        // These two codes end the run as stopped with an information message; every other code
        // keeps kRunFailed.
        if (e.Code == link::kExportNoAssets || e.Code == link::kExportAmountOverflow) {
            messages.Show(MsgKind::Information, text, MsgButtons::Ok);
            result = kRunStopped;
        } else {
            messages.Show(MsgKind::Error, text, MsgButtons::Ok);
        }
    }
    return result;
}

bool NothingToExport(const TCreationOutcome& outcome) {
    // A stop for an amount overflow also yields kRunStopped but does not count here.
    return outcome.Result == kRunStopped && outcome.ExportCode == link::kExportNoAssets;
}

TCreationOutcome RunCreation(link::TComDataExport& ex, const fs::path& target, bool calledMode,
                             platform::IMessageSink& messages, const ProgressCallback& progress) {
    auto report = [&](TRunPhase phase) {
        if (progress) {
            progress(phase);
        }
    };
    TCreationOutcome out;
    std::string unhandled;
    bool propagated = false;
    report(TRunPhase::Started);
    try {
        out.Result = CreateLinkFile(ex, target, messages, progress, &out.ExportCode);
    } catch (const std::exception& e) {
        propagated = true;
        unhandled = e.what();
    } catch (...) {
        propagated = true;
    }
    // This is reported on every path, before any message, because the catch-all above swallows
    // every exception.
    report(TRunPhase::Finished);

    if (propagated) {
        out.Result = kRunFailed;
        out.LinkResult = kLinkFailed;
        messages.Show(MsgKind::Error, kFailedText, MsgButtons::Ok);
        // what() may be empty, and a non-std exception gives no text at all, so both fall back to
        // the fixed wording.
        messages.Show(MsgKind::Error, unhandled.empty() ? "unknown error" : unhandled,
                      MsgButtons::Ok);
        return out;
    }
    switch (out.Result) {
        case kRunCreated:
            if (!calledMode) {
                messages.Show(MsgKind::Information, kCreatedText, MsgButtons::Ok);
            }
            out.LinkResult = kLinkCreated;
            break;
        case kRunStopped:
            out.LinkResult = kLinkCancelled;
            break;
        // This covers kRunFailed, where an export error was usually already shown, so the failure
        // text follows it.
        default:
            messages.Show(MsgKind::Error, kFailedText, MsgButtons::Ok);
            out.LinkResult = kLinkFailed;
            break;
    }
    return out;
}

}  // namespace ruvato::exportrun
