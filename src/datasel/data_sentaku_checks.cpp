/*
 * Decides whether a row's data folder can be used and keeps rows in step with their folders.
 * LookStatus reads a folder's information record and reports states that block it. CheckPath trims
 * the path and dispatches by processing type to CheckSelectionPath or CheckSlotPath;
 * RefusedOrDamaged tells damage from refusal for both. RefreshRowFromFolder and RefreshAll re-read
 * rows through the list controller and rebuild the grid, ShowDetail verifies a dataset before the
 * detail dialog, and LockClicked toggles the lock column. The place kind is read from the
 * application settings on each call rather than kept.
 */
#include "datasel/data_sentaku_box.h"

#include <QApplication>

#include "data/data_module.h"
#include "data/operator_settings.h"
#include "datasel/data_sentaku_parts.h"
#include "datasel/data_syosai_info_box.h"
#include "datasel/data_syosai_logic.h"
#include "platform/app_settings.h"
#include "widgets/anime_progress_dialog.h"
#include "widgets/colors.h"
#include "widgets/qt_convert.h"

// The data selection dialog's checks of a data folder (its status, the rules
// of a path), the rows read again from their folders, the detail dialog and
// the lock column.

namespace ruvato::datasel {

namespace {

using platform::MsgButtons;
using platform::MsgKind;
using platform::MsgResult;
using sentaku::IsFreeSlot;
using sentaku::TrimPath;

}  // namespace

// A missing database is checked first: the folder is reported as holding no data (when report is
// set) and kStatusUnknown is returned without reading its information. Otherwise the status is
// always returned; only a status that is neither unknown, broken nor accepted gets the state box,
// and only when report is set.
int TDataSentakuBox::LookStatus(const std::string& path, bool report, TDataInformationRec* read,
                                bool lockColumn) {
    const auto& app = platform::AppSettings();
    if (!data::DM().Places().DataFileExists(TDataInformation::DbPath(path), app.PlaceKind)) {
        if (report) {
            platform::Messages().Show(MsgKind::Warning, kNoDataMessage, MsgButtons::Ok);
        }
        return kStatusUnknown;
    }
    TDataInformationRec rec;
    info_->ReadIniFile(app.HostName, path, rec);
    if (read != nullptr) {
        *read = rec;
    }
    const int status = rec.Status;
    // With lockColumn the in-use and locked states also pass silently, so the lock column can act
    // on them.
    const bool accepted = data::IsOpenableStatus(status, app.PlaceKind) ||
                          (lockColumn && (status == kStatusInUse || status == kStatusLocked));
    if (status == kStatusUnknown || status == kStatusBroken || accepted) {
        return status;
    }
    if (report) {
        ShowStateBox(path, rec, status);
    }
    return status;
}

widgets::TMessage2InfoRec TDataSentakuBox::StateBoxHead(const std::string& path,
                                                        const TDataInformationRec& rec) const {
    widgets::TMessage2InfoRec box;
    box.kind = MsgKind::Information;
    // The stored code carries the operator base; e.g. base 3 and code 30012 show as 12.
    const std::string opCode =
        std::to_string(rec.OpCode - platform::AppSettings().OperatorBase * 10000);
    // Three headed sections (folder, operator, operator name), each value indented by a full-width
    // space, with blank lines between; callers append their own caption and red line.
    box.Add("【データフォルダ】").Add("　" + path).Add("");
    box.Add("【オペレータ】").Add("　" + opCode).Add("");
    box.Add("【オペレータ名】").Add("　" + rec.OpName);
    return box;
}

void TDataSentakuBox::ShowStateBox(const std::string& path, const TDataInformationRec& rec,
                                   int status) {
    widgets::TMessage2InfoRec box = StateBoxHead(path, rec);
    box.caption = "選択データの状態";
    box.Add(data::StatusRefusalText(status), widgets::clRed);
    ShowBox2(box);
}

namespace {

// A status that does not let the dataset be opened: damaged (by its status or
// the mark the verification left) or refused.
TPathCheck RefusedOrDamaged(int status) {
    // The damage mark is read from SelectedDataset(), not from the row being checked.
    return status == kStatusBroken || SelectedDataset().DataBrokenFlag == 1 ? TPathCheck::Damaged
                                                                            : TPathCheck::Refused;
}

}  // namespace

TPathCheck TDataSentakuBox::CheckSelectionPath(const std::string& path) {
    const int placeKind = platform::AppSettings().PlaceKind;
    // LookStatus reports here, so a refusal has already been shown when RefusedOrDamaged is
    // returned.
    const int status = LookStatus(path, true);
    if (!data::IsOpenableStatus(status, placeKind)) {
        return RefusedOrDamaged(status);
    }
    // An openable status is not enough: the database must exist too. Without it a local folder is
    // NoDatabase, while a server folder is warned about and refused.
    if (data::DM().Places().DataFileExists(TDataInformation::DbPath(path), placeKind)) {
        return TPathCheck::Usable;
    }
    if (placeKind == platform::kPlaceLocal) {
        return TPathCheck::NoDatabase;
    }
    platform::Messages().Show(MsgKind::Warning, kNoDataMessage, MsgButtons::Ok);
    return TPathCheck::Refused;
}

// A slot to fill: a folder with no database counts as a free slot, and in server mode any existing
// database is taken as usable without reading its status.
TPathCheck TDataSentakuBox::CheckSlotPath(const std::string& path) {
    const int placeKind = platform::AppSettings().PlaceKind;
    if (!data::DM().Places().DataFileExists(TDataInformation::DbPath(path), placeKind)) {
        return TPathCheck::NoDatabase;
    }
    if (placeKind != platform::kPlaceLocal) {
        return TPathCheck::Usable;
    }
    // In stand-alone mode an existing database is usable only when free; the look-up stays silent
    // here, so nothing is shown.
    const int status = LookStatus(path, false);
    return status == kStatusFree ? TPathCheck::Usable : RefusedOrDamaged(status);
}

TPathCheck TDataSentakuBox::CheckPath(const std::string& rawPath) {
    const std::string path = TrimPath(rawPath);
    // An empty path is Empty for type 3 without a message; every other type shows an error and
    // refuses.
    if (path.empty()) {
        if (syoriType_ != 3) {
            platform::Messages().Show(MsgKind::Error,
                                      "データフォルダパスが不正です。\r処理を中止します。",
                                      MsgButtons::Ok);
            return TPathCheck::Refused;
        }
        return TPathCheck::Empty;
    }
    const int placeKind = platform::AppSettings().PlaceKind;
    // Only the local and server place kinds are handled; any other kind is refused before the type
    // is looked at.
    if (placeKind != platform::kPlaceLocal && placeKind != platform::kPlaceServer) {
        platform::Messages().Show(MsgKind::Error,
                                  "製品タイプ不整合のためデータを起動できませんでした。\r",
                                  MsgButtons::Ok);
        return TPathCheck::Refused;
    }
    if (syoriType_ == 0 || syoriType_ == 1 || syoriType_ == 3) {
        return CheckSelectionPath(path);
    }
    if (syoriType_ == 2 || syoriType_ == 4) {
        return CheckSlotPath(path);
    }
    // Any other type: in stand-alone mode whether the folder holds a database.
    if (placeKind != platform::kPlaceLocal) {
        return TPathCheck::Refused;
    }
    return data::DM().Places().DataFileExists(TDataInformation::DbPath(path), placeKind)
               ? TPathCheck::Usable
               : TPathCheck::NoDatabase;
}

void TDataSentakuBox::RefreshRowFromFolder(int row, bool damaged) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    // Copied, since SetRows below replaces the vector a reference would point into.
    const TSentakuRow shown = model_->Rows()[static_cast<std::size_t>(row)];
    try {
        // The record is re-read in place in the list; the shown cells are rebuilt from it below.
        list_->RefreshRow(*info_, list_->Parents(), static_cast<std::size_t>(shown.Parent),
                          shown.Child);
    } catch (const std::exception&) {
        // The list controller reports its own failures; the row stays as it was.
    }
    // damaged marks the re-read record with DataStatus 1, the same mark ShowDetail sets after a
    // failed verification.
    if (damaged) {
        if (TDataListRec* rec = RowRecord(row)) {
            rec->DataStatus = 1;
        }
    }
    // The focus is taken before the rows are replaced and restored after, by index.
    const int focused = FocusedRow();
    const TDataListRec* rec = RowRecord(row);
    if (rec != nullptr) {
        // The whole row vector is copied and set again with just this row rebuilt.
        auto rows = model_->Rows();
        rows[static_cast<std::size_t>(row)] = MakeRow(shown.Parent, shown.Child, *rec);
        model_->SetRows(std::move(rows));
    }
    if (focused >= 0) {
        FocusRow(focused);
    }
}

void TDataSentakuBox::RefreshAll() {
    // Refused while the list controller is busy.
    if (list_->Busy) {
        platform::Messages().Show(MsgKind::Information,
                                  "データリストが応答状態ではないので処理は行えません。",
                                  MsgButtons::Ok);
        return;
    }
    if (platform::Messages().Show(MsgKind::Confirmation,
                                  "データリストの更新を行います。\rよろしいですか？",
                                  MsgButtons::OkCancel) != MsgResult::Ok) {
        return;
    }
    widgets::TxAnimeProgressDialog progress;
    progress.SetCaption(widgets::ToQString("更新中"));
    progress.SetInfoLabel(widgets::ToQString("データリストの更新中…"));
    progress.SetCancelBtnShow(true);
    progress.Show(this);
    bool failed = false;
    int row = 0;
    auto& parents = list_->Parents();
    // Children from the last one: a dispersed row whose database is gone leaves
    // its parent, which moves the ones after it.
    for (int p : shown_) {
        // Cancelling or a shown index outside the parents ends the whole pass; rows already
        // refreshed keep their new contents.
        if (progress.Cancelled() || p < 0 || p >= static_cast<int>(parents.size())) {
            break;
        }
        const auto index = static_cast<std::size_t>(p);
        // ch runs from the last child down to -1, the parent itself, so each parent is refreshed
        // after its children.
        for (int ch = static_cast<int>(parents[index].Children.size()) - 1; ch >= -1; --ch) {
            // Skips an index that a refresh has left past the end of Children.
            if (ch >= static_cast<int>(parents[index].Children.size())) {
                continue;
            }
            ++row;
            // The label counts visited rows and changes on every fifth, e.g. rows 5 and 10.
            if (row % 5 == 0) {
                progress.SetInfoLabel(
                    widgets::ToQString("データリスト（" + std::to_string(row) + "行目）の更新中…"));
            }
            // Lets the progress window handle its cancel button between rows.
            QApplication::processEvents();
            // This break only leaves the children; the outer loop sees the cancel at its next
            // parent and stops.
            if (progress.Cancelled()) {
                break;
            }
            try {
                list_->RefreshRow(*info_, parents, index, ch);
            } catch (const std::exception&) {
                // A failing row does not stop the pass; one error box is shown at the end.
                failed = true;
            }
        }
    }
    progress.Close();
    if (failed) {
        platform::Messages().Show(MsgKind::Error, "データリストの更新に失敗しました。",
                                  MsgButtons::Ok);
    }
    // The grid is rebuilt from the list even after a cancel or a failure.
    FillGrid();
}

void TDataSentakuBox::ShowDetail() {
    if (list_->Busy) {
        platform::Messages().Show(MsgKind::Information,
                                  "データリストが応答状態ではないので処理は行えません。",
                                  MsgButtons::Ok);
        return;
    }
    const int row = FocusedRow();
    TDataListRec* rec = RowRecord(row);
    // No record (no focused row) means nothing to show.
    if (rec == nullptr) {
        return;
    }
    // Copied before FillGrid rebuilds the rows, so the result goes to the same parent and child.
    const TSentakuRow shownRow = model_->Rows()[static_cast<std::size_t>(row)];
    if (!IsFreeSlot(*rec) && rec->DataStatus != 1) {
        // A dataset is verified before its details are shown; damage found now
        // is marked on the row as well.
        if (data::DM().CallDatasetVerifyHook(platform::AppSettings().HostName, rec->LocalPath, 0,
                                             0) == 0) {
            rec->DataStatus = 1;
        }
    }
    TDataSyosaiInfoBox box(this);
    box.Input = DataSyosaiInputFromRow(*rec);
    box.FillDialog();
    // The view as filled, before the user edits it, is passed to ApplyDataSyosaiResult together
    // with the dialog's result.
    const TDataSyosaiView shown = box.View();
    const bool ok = DetailRunner ? DetailRunner(box) : box.exec() == QDialog::Accepted;
    // Called whether or not the dialog ended with OK; ok is passed on to decide.
    ApplyDataSyosaiResult(*list_, static_cast<std::size_t>(shownRow.Parent), shownRow.Child, shown,
                          box.Result, ok);
    FillGrid();
    // The same row index is focused again after the grid is rebuilt.
    FocusRow(row);
}

void TDataSentakuBox::LockClicked(int row) {
    const auto& app = platform::AppSettings();
    // The lock column only acts in client/server mode.
    if (app.PlaceKind == platform::kPlaceLocal) {
        return;
    }
    TDataListRec* rec = RowRecord(row);
    if (rec == nullptr) {
        return;
    }
    const std::string path = TrimPath(rec->LocalPath);
    if (path.empty()) {
        return;
    }
    TDataInformationRec read;
    // Reports states that block the row; lockColumn lets in-use and locked folders through
    // silently.
    const int status = LookStatus(path, true, &read, true);
    if (status != kStatusFree && status != kStatusInUse && status != kStatusLocked) {
        return;  // the look-up has said why
    }
    // Free and in-use rows are locked for the current operator, stored without the operator base
    // (e.g. 30012 with base 3 becomes 12).
    if (status != kStatusLocked) {
        rec->DataLock = app.OperatorCode - app.OperatorBase * 10000;
    } else if (read.OpCode == app.OperatorCode) {
        rec->DataLock = 0;
    } else {
        // Another operator's lock is explained in the lock box, and the catalogue is not written.
        widgets::TMessage2InfoRec box = StateBoxHead(path, read);
        box.caption = std::string(kLockBoxCaption);
        box.Add(std::string(kOtherOperatorLockMessage), widgets::clRed);
        ShowBox2(box);
        return;
    }
    // The catalogue row is written back before the grid row is drawn again.
    list_->UpdateDataListRecord(*rec);
    RedrawRow(row);
}

}  // namespace ruvato::datasel
