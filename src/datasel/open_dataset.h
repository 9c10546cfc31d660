#pragma once
// Opening a chosen dataset with its checks (version, data password, usage and
// branch rights), and the verification that tells a damaged dataset from one
// that merely does not open.
//
// Both are plain objects over the data module. The open marks the dataset in use
// (stand-alone: status 2 in mracc.ini through the usage recorder); every refusal
// that follows a successful marked connection lets the dataset go again with the
// record flag, so that no failed open leaves it marked "使用中".
#include <string>
#include <string_view>
#include <vector>

#include "data/data_module.h"
#include "data/maintenance.h"
#include "data/maintenance_tdm.h"

namespace ruvato::datasel {

// Where an open stopped.
enum class TOpenStep {
    Opened,        // connected, marked and checked: the dataset stays connected
    NotConnected,  // the database did not open, or its basic settings did not load
    Version,       // data version below the required one
    Password,      // the data password was not entered within three tries
    Rights,        // the operator may not use the dataset
    BranchRights,  // the operator lacks the rights of some branch
};

struct TOpenOutcome {
    TOpenStep Step = TOpenStep::NotConnected;
    std::string DataVersion;  // "%d.%d.%d" once read
    bool Opened() const { return Step == TOpenStep::Opened; }
};

// The question every refusal ends with.
inline constexpr std::string_view kChooseAgainQuestion =
    "データ選択画面を開き、別のデータを選択しますか？";
// The lines of the confirmation box for a refusal (the question last); empty
// for Opened.
std::vector<std::string> RefusalLines(TOpenStep step, std::string_view requiredVersion);

class TDatasetOpener {
  public:
    explicit TDatasetOpener(data::TDM& dm) : dm_(dm) {}

    // The data version the export requires (one to three '.'-separated numbers);
    // the caller sets the one of its export settings.
    std::string RequiredVersion = "16";

    // Connects `folder` recording the opening and loads its basic settings. A
    // failure after the connection succeeded releases the dataset (record flag).
    bool Connect(const std::string& host, const std::string& folder);
    // Connect, then the version, password and rights checks in this order. After a
    // refusal the dataset is released with the record flag and left disconnected.
    TOpenOutcome Open(const std::string& host, const std::string& folder);
    // Lets the dataset go: record flag 1, the catalogue row refreshed when `list`.
    void Release(const std::string& folder, bool list);

  private:
    data::TDM& dm_;
};

// The answers of the verification (DatasetVerifyHook): sound, damaged, or not
// determined (the validation could not judge the file: nothing is marked).
enum TVerifyAnswer : int { kVerifyDamaged = 0, kVerifySound = 1, kVerifyNotDetermined = 2 };

inline constexpr std::string_view kDamagedMessage =
    "データ検証の結果、このデータは破損している恐れがあります。\rデータのバックアップを行っている場"
    "合は、適正な方法で破損前の状態へ戻して下さい。\rご不明な点がございましたら、お問い合わせ先を"
    "ご確認の上ご連絡下さい。";

class TDatasetVerifier {
  public:
    explicit TDatasetVerifier(data::TDM& dm);

    // Called with each line of the validation service and about every 100 ms.
    void SetProgress(data::ProgressCallback progress);

    // Validates folder/mracc.fdb (over TCP through data::TDM::ServerHost(host)
    // outside the local place). Damaged: DataBrokenFlag 1, the error box unless silent, the
    // catalogue row's DATA_STATUS 1 and status 10 in mracc.ini (stand-alone);
    // failures of the marks are ignored. Only corruption counts as damage; an
    // error that kept the validation from running marks nothing.
    int Verify(const std::string& host, const std::string& folder, int silent);

    // The outcome of the last Verify.
    const data::TValidation& LastValidation() const { return last_; }

  private:
    void MarkDamaged(const std::string& folder);

    data::TDM& dm_;
    data::TDMMaintenanceHost host_;
    data::TDbMaintenance maintenance_;
    data::TValidation last_;
};

}  // namespace ruvato::datasel
