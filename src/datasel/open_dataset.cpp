/*
 * Opens a dataset for use and checks its database file. TDatasetOpener connects, then checks in a
 * fixed order: data version, data password, operator rights, then branch rights. It releases the
 * connection whenever the open does not succeed, and RefusalLines turns the failing step into
 * message lines. TDatasetVerifier validates the database over a local or TCP connection and
 * records the verdict in the selected dataset's damage flag. On damage it also marks the catalogue
 * row and the dataset status.
 */
#include "datasel/open_dataset.h"

#include <exception>

#include "catalogue/acc_classes.h"
#include "data/company_info.h"
#include "data/selection_queries.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "util/version.h"

namespace ruvato::datasel {

namespace {

// The validation service cannot attach the file at all: the check did not run,
// and the dataset counts as sound.
constexpr std::int64_t kBadParameters = 335544325;
constexpr std::int64_t kIoError = 335544344;

}  // namespace

// Opened yields no lines; each refusal gets its reason lines and then the choose-again question.
// For a requiredVersion of "4.2", Version adds the line "データバージョン:4.2以降のデータを選択して下さい。".
std::vector<std::string> RefusalLines(TOpenStep step, std::string_view requiredVersion) {
    std::vector<std::string> lines;
    switch (step) {
        case TOpenStep::Opened:
            return lines;
        case TOpenStep::NotConnected:
            lines.emplace_back("データの接続に失敗しました。");
            break;
        case TOpenStep::Version:
            lines.emplace_back("このプログラムで処理できるデータバージョンに達していません。");
            lines.push_back("データバージョン:" + std::string(requiredVersion) +
                            "以降のデータを選択して下さい。");
            break;
        case TOpenStep::Password:
            lines.emplace_back("このデータに設定されている「パスワード」と一致しませんでした。");
            break;
        case TOpenStep::Rights:
            lines.emplace_back("このデータを扱う権限がありません。");
            break;
        case TOpenStep::BranchRights:
            lines.emplace_back(
                "このデータを扱う権限が不足しています。（支店毎の処理権限をすべて有していない）");
            break;
    }
    lines.emplace_back(kChooseAgainQuestion);
    return lines;
}

// --- TDatasetOpener

bool TDatasetOpener::Connect(const std::string& host, const std::string& folder) {
    // A connection whose company information cannot be read counts as failed and is released, so
    // the caller never keeps a half-open dataset.
    if (!dm_.fnAccDatConnected(host, folder, 1)) {
        return false;
    }
    if (dm_.Company().fnGetAccInfo()) {
        return true;
    }
    Release(folder, false);
    return false;
}

TOpenOutcome TDatasetOpener::Open(const std::string& host, const std::string& folder) {
    TOpenOutcome out;
    if (!Connect(host, folder)) {
        out.Step = TOpenStep::NotConnected;
        return out;
    }
    // The version is read before any check, so DataVersion is filled for every connected outcome,
    // refused ones included.
    dm_.Dataset().fnGetDataBaseVer(out.DataVersion);
    out.Step = TOpenStep::Opened;
    if (!util::IsVersionAtLeast(out.DataVersion, RequiredVersion)) {
        out.Step = TOpenStep::Version;
    } else if (!dm_.Company().fnCheckDataPassword()) {
        out.Step = TOpenStep::Password;
    } else if (!dm_.Dataset().fnGetExistsOpeDefSisetu()) {
        out.Step = TOpenStep::Rights;
    } else {
        bool branches = false;
        // The branch check uses the logged-on operator code; an exception leaves branches false,
        // so the open is refused as BranchRights.
        try {
            branches = dm_.Dataset().fnCheckSitenRights(platform::AppSettings().OperatorCode);
        } catch (const std::exception&) {
            // Reported by the data module; the rights are not shown to be complete.
        }
        if (!branches) {
            out.Step = TOpenStep::BranchRights;
        }
    }
    if (!out.Opened()) {
        Release(folder, false);
    }
    return out;
}

void TDatasetOpener::Release(const std::string& folder, bool list) {
    dm_.AccDatDisconnect(folder, 1, list ? 1 : 0);
}

// --- TDatasetVerifier

TDatasetVerifier::TDatasetVerifier(data::TDM& dm) : dm_(dm), host_(dm), maintenance_(host_) {}

void TDatasetVerifier::SetProgress(data::ProgressCallback progress) {
    maintenance_.SetProgress(std::move(progress));
}

int TDatasetVerifier::Verify(const std::string& host, const std::string& folder, int silent) {
    // The flag is reset first, so a sound or undetermined verdict leaves it at 0.
    SelectedDataset().DataBrokenFlag = 0;
    const std::string server = data::TDM::ServerHost(host);
    const std::string file = folder + "/" + data::DatasetDbFileName();
    // An empty server host means a local file; otherwise the validation goes over TCP to that
    // host.
    last_ = maintenance_.fnValidateDatabase(
        server.empty() ? data::TProtocol::Local : data::TProtocol::Tcp, server, file);
    switch (last_.outcome) {
        case data::ValidationOutcome::Sound:
            return kVerifySound;
        case data::ValidationOutcome::NotDetermined:
            // An undetermined verdict that carries either of these two error codes counts as sound
            // rather than undetermined.
            if (last_.error &&
                (last_.error->hasCode(kBadParameters) || last_.error->hasCode(kIoError))) {
                return kVerifySound;
            }
            return kVerifyNotDetermined;
        case data::ValidationOutcome::Damaged:
            break;
    }
    SelectedDataset().DataBrokenFlag = 1;
    if (silent == 0) {
        platform::Messages().Show(platform::MsgKind::Error, kDamagedMessage,
                                  platform::MsgButtons::Ok);
    }
    MarkDamaged(folder);
    return kVerifyDamaged;
}

void TDatasetVerifier::MarkDamaged(const std::string& folder) {
    try {
        // Rec > 0 means the folder has a catalogue row; the mark is written in its own transaction
        // and committed.
        const data::TDataListPos pos = dm_.System().FindDataListRec(folder);
        if (pos.Rec > 0) {
            data::TOwnTransaction own(dm_.IBTransactionDEF());
            data::MarkCatalogueRowDamaged(dm_.IBTransactionDEF(), pos.Rec, pos.Sub);
            own.Commit();
        }
    } catch (const std::exception&) {
        // The verdict stands without the catalogue mark.
    }
    // Each mark is tried separately, so a failed catalogue write does not stop the status write.
    try {
        TDataInformation info;
        info.PlaceKind = platform::AppSettings().PlaceKind;
        info.SetDataStatus(folder, kStatusBroken);
    } catch (const std::exception&) {
        // The verdict stands without the file mark.
    }
}

}  // namespace ruvato::datasel
