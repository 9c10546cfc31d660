// The preview run of the summary page's "内容の確認": the creation run into a
// temporary folder of its own under the progress window, the written file read
// back by the file check, every asset that stops the run, and the window that
// shows them. Nothing the user sees is written: the target is untouched and the
// temporary folder goes with its file.
#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "export/creation_run.h"
#include "link/file_check.h"
#include "link/hojin_zei_genka_data_export.h"
#include "link/stopping_assets.h"
#include "platform/app_settings.h"
#include "widgets/anime_progress_dialog.h"
#include "wizard/link_wizard.h"
#include "wizard/preview_window.h"

namespace ruvato::wizard {

namespace {

// The run's file read back; false when there is none to read.
bool ReadBack(const std::filesystem::path& file, TPreviewResult& result) {
    // The schema beside the program, as ruvato-export --check reads it.
    const link::TFileCheck check = link::CheckIntermediateFile(
        file.string(), platform::AppSettings().ExeFolder + "/" + link::kFileSchemaName);
    if (check.State == link::TFileState::Missing || check.State == link::TFileState::NoSchema)
        return false;
    result.Blocks = check.Blocks;
    return true;
}

}  // namespace

TPreviewResult TLinkWizard::PreviewRun() {
    TPreviewResult result;
    auto* assetExport = dynamic_cast<link::THojinZeiGenkaDataExport*>(ctx_.Export);
    if (assetExport == nullptr || !handOff_ || !handOff_->Connected())
        return result;
    const QTemporaryDir temp;
    if (!temp.isValid())
        return result;
    ShowProgress(QStringLiteral("内容の確認中"),
                 QStringLiteral("連動データの内容を確認しています…"));
    progress_->SetAnimeActive(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const std::unique_ptr<link::IAssetSource> source =
        handOff_->Steps().OpenAssetRegister(platform::AppSettings().DatasetFolder);
    if (source) {
        // What the run says goes into the window, not into message boxes.
        platform::RecordingMessageSink said;
        assetExport->SetAssetSource(source.get());
        assetExport->SetErrorBox([&said](const std::string& text) {
            said.Show(platform::MsgKind::Error, text, platform::MsgButtons::Ok);
        });
        const std::filesystem::path file =
            std::filesystem::path(temp.path().toStdString()) / "preview.xml";
        try {
            const exportrun::TCreationOutcome outcome =
                exportrun::RunCreation(*assetExport, file, true, said,
                                       [](exportrun::TRunPhase) { QApplication::processEvents(); });
            result.Written = outcome.Result == exportrun::kRunCreated && ReadBack(file, result);
            result.Stops = link::FindStoppingAssets(*source);
        } catch (const std::exception& e) {
            said.Show(platform::MsgKind::Error, e.what(), platform::MsgButtons::Ok);
        }
        assetExport->SetAssetSource(nullptr);
        assetExport->SetErrorBox({});
        for (const auto& entry : said.Entries()) {
            if (entry.text != exportrun::kFailedText)
                result.RunMessages.push_back(entry.text);
        }
    }
    progress_->Close();
    QApplication::restoreOverrideCursor();
    return result;
}

void TLinkWizard::ShowPreview() {
    auto* window = new TPreviewWindow(PreviewRun(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->open();
}

}  // namespace ruvato::wizard
