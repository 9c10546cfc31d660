// The catalogue paths of working folders, and the refresh of rows from their
// data folders.
#include "catalogue/com_data_sentaku.h"

#include <filesystem>

#include "catalogue_internal.h"
#include "data/data_module.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "util/ascii.h"
#include "util/date.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::datasel {

namespace fs = std::filesystem;
using catalogue_detail::Components;
using catalogue_detail::CopyInformation;
using catalogue_detail::IsFreeSlotRow;
using catalogue_detail::SplitSlotPath;
using catalogue_detail::WithoutTrailingSlash;
using data::DM;

namespace {

// Clears every dataset value so that IsFreeSlotRow is true afterwards (no trade name, both period
// dates zero). Rec, PasName, LocalPath, NetDrive, KyoyuLock and RowNo are not touched, so the row
// keeps its place in the catalogue and is written back to the same slot.
void MakeFreeSlot(TDataListRec& r) {
    r.EntText.clear();
    r.DispName.clear();
    r.Shougou.clear();
    r.DataCode.clear();
    r.DataType = r.CodeType = r.Nendo = 0;
    r.Kishu = r.Kimatu = 0;
    r.KikanText = KikanText(0, 0);
    r.DataLock = r.Tantou = 0;
    r.VerMajor = r.VerMinor1 = r.VerMinor2 = 0;
    r.VerText.clear();
    r.UpdateLock = 0;
    r.Gassan = 0;
    r.DataStatus = 0;
    r.Cloud = 0;
    r.ReadOnly = 0;
}

}  // namespace

// The period dates arrive as text and are turned into numbers by util::TextToDate. KikanText is
// then rebuilt from those numbers rather than taken from info, so the shown period always agrees
// with Kishu and Kimatu.
void catalogue_detail::CopyDatasetValues(const TDataInformationRec& info, TDataListRec& r) {
    r.DataCode = info.Code;
    r.Shougou = info.Shougou;
    r.Nendo = info.Nendo;
    r.Kishu = util::TextToDate(info.Kishu);
    r.Kimatu = util::TextToDate(info.Kimatu);
    r.KikanText = KikanText(r.Kishu, r.Kimatu);
    r.DataType = info.DataKbn;
    r.CodeType = info.CodeKbn;
    r.Tantou = info.Tanto;
    r.VerMajor = info.VerMajor;
    r.VerMinor1 = info.VerMinor1;
    r.VerMinor2 = info.VerMinor2;
    r.VerText = info.VerText;
    r.Gassan = info.GassanKbn;
    r.Cloud = info.CloudShare;
}

void catalogue_detail::CopyInformation(const TDataInformationRec& info, TDataListRec& r) {
    CopyDatasetValues(info, r);
    r.UpdateLock = info.UpdateLock;
    r.ReadOnly = info.ReadOnly;
    r.EntText = info.DataListName;
    // An empty list name, or one of the placeholder names, falls back to the trade name, so a
    // filled slot never shows the free or new placeholder. DispName then follows EntText.
    if (r.EntText.empty() || r.EntText == kFreeAreaName || r.EntText == kNewAreaName) {
        r.EntText = info.Shougou;
    }
    r.DispName = r.EntText;
}

// --- path lookups

std::optional<std::pair<int, std::string>> catalogue_detail::SplitSlotPath(
    const std::string& path) {
    // Trailing slashes are trimmed, but a lone "/" is kept because the loop stops at size 1.
    std::string root = platform::AppSettings().SystemDataFolder;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    // Both sides are ASCII-uppercased, so the prefix test ignores case. The rest is cut from the
    // original path, so it keeps its case. Example: root "/data/" and path "/DATA/0007/02" give
    // the prefix "/DATA/", the rest "0007/02" and the slot text "0007".
    const std::string upper = util::AsciiUpper(path);
    const std::string prefix = util::AsciiUpper(root) + "/";
    if (root.empty() || upper.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string rest = path.substr(prefix.size());
    const auto sep = rest.find('/');
    const std::string slot = rest.substr(0, sep);
    // The slot folder must read as a positive number. "0000" gives 0, and text that is not a
    // number gives -1; both return nothing.
    const int rec = util::ToIntDef(slot, -1);
    if (rec <= 0) {
        return std::nullopt;
    }
    // A path that ends at the slot folder, such as "<root>/0007", gives 7 and an empty rest.
    return std::make_pair(rec, sep == std::string::npos ? std::string() : rest.substr(sep + 1));
}

std::vector<std::string> catalogue_detail::Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // start may equal size, so that the text after the last '/' is still taken. With npos as the
    // count, substr takes the rest of the string. Empty parts are skipped, so "/a//b/" gives
    // {"a","b"}.
    while (start <= path.size()) {
        const auto sep = path.find('/', start);
        const std::string part = path.substr(start, sep == std::string::npos ? sep : sep - start);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (sep == std::string::npos) {
            break;
        }
        start = sep + 1;
    }
    return parts;
}

bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& path, std::string& sharePath,
                                                   int& netDrive, int& kyoyuLock) {
    // The outputs are set before the Busy check, so even on a false return the caller holds the
    // path unchanged and both flags at zero.
    sharePath = path;
    netDrive = 0;
    kyoyuLock = 0;
    if (Busy) {
        return false;
    }
    // Outside stand-alone mode the working path already is the share path, so it is returned as it
    // stands.
    if (PlaceKind != platform::kPlaceLocal) {
        return true;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const int registered = data::CountRegisteredPath(
            dm.IBTransactionDEF(), platform::AppSettings().OperatorBase, path);
        // Only a path that is not registered for this OperatorBase and lies in a slot folder is
        // mapped. The slot's PasName is joined with the rest of the path: PasName "S/" with the
        // rest "02" gives "S/02".
        if (registered == 0) {
            if (const auto slot = SplitSlotPath(path)) {
                if (const auto info = data::ReadSlotShareInfo(dm.IBTransactionDEF(), slot->first)) {
                    sharePath = WithoutTrailingSlash(info->PasName);
                    if (!slot->second.empty()) {
                        sharePath += "/" + slot->second;
                    }
                    netDrive = info->NetDrive;
                    kyoyuLock = info->KyoyuLock;
                }
            }
        }
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        // On a thrown error, Report shows the message and returns false. The outputs keep the
        // values they had when the error was thrown.
        return Report(e, "ConvLocalPathToSharePath", "データリストの取得に失敗しました。");
    }
}

namespace {

// The catalogue slot of a working path the catalogue does not know: a parent's
// by its last component, a dispersed child's by its slot folder and name.
// Leaves rec alone when none is found.
void FindSlotOfWorkingPath(data::TDM& dm, const std::string& path, int gassan, TDataListRec& rec) {
    const std::vector<std::string> parts = Components(path);
    // A parent's last component is its slot number: ".../0007" gives 7. A component that is not a
    // number gives 0. The catalogue fields are set only when ReadSlotPath finds that slot.
    if (IsParentGassan(gassan) && !parts.empty()) {
        const int slot = util::ToIntDef(parts.back(), 0);
        if (const auto pas = data::ReadSlotPath(dm.IBTransactionDEF(), slot)) {
            rec.PasName = *pas;
            rec.Rec = slot;
            rec.NetDrive = 1;
        }
        return;
    }
    // A dispersed child needs at least two components. The second-last is the slot folder and the
    // last is the child's own name.
    if (IsParentGassan(gassan) || parts.size() < 2) {
        return;
    }
    const int slot = util::ToIntDef(parts[parts.size() - 2], 0);
    // ".../0007/02" gives slot 7, and the first child path of slot 7 whose last component is "02"
    // is taken.
    for (const std::string& child : data::ReadChildSlotPaths(dm.IBTransactionDEF(), slot)) {
        const std::vector<std::string> c = Components(child);
        if (!c.empty() && c.back() == parts.back()) {
            rec.PasName = child;
            rec.Rec = slot;
            rec.NetDrive = 1;
            return;
        }
    }
}

}  // namespace

bool TDataSentakuListCtl::GetLocalPathToData(const std::string& path, int gassan,
                                             TDataListRec& rec) {
    // PasName and Gassan are set before the Busy check, so a busy return still leaves the given
    // path in rec.
    rec.PasName = path;
    rec.Gassan = static_cast<std::uint8_t>(gassan);
    if (Busy) {
        return false;
    }
    // The catalogue lookup runs only in stand-alone mode. Elsewhere the path is kept as the
    // catalogue path.
    if (PlaceKind == platform::kPlaceLocal) {
        data::TDM& dm = DM();
        try {
            data::TOwnTransaction own(dm.IBTransactionDEF());
            const int registered = data::CountRegisteredPath(
                dm.IBTransactionDEF(), platform::AppSettings().OperatorBase, path);
            if (registered == 0) {
                FindSlotOfWorkingPath(dm, path, gassan, rec);
            }
            own.Commit();
        } catch (const std::exception& e) {
            return Report(e, "GetLocalPathToData", "データリストの取得に失敗しました。");
        }
    }
    // The trailing slash is trimmed before WorkingPath, so the comparison below does not differ by
    // a slash alone.
    rec.PasName = WithoutTrailingSlash(rec.PasName);
    rec.LocalPath = WorkingPath(rec.PasName, rec.Rec, rec.Gassan, rec.NetDrive);
    // When the working path comes out equal to the catalogue path there is no separate working
    // copy, so the row is not treated as a network row.
    if (rec.NetDrive == 1 && rec.LocalPath == rec.PasName) {
        rec.NetDrive = 0;
    }
    return true;
}

// --- refresh

namespace {

// A row whose database exists takes the information of its folder: in
// stand-alone mode read from the database (and written to the information
// file), else from the file.
TRefreshResult RefreshFromFolder(TDataSentakuListCtl& ctl, TDataInformation& info,
                                 TDataListRec& row, const std::string& folder, bool standAlone) {
    TDataInformationRec rec;
    // The information file is read first. In networked mode it is the only source; in stand-alone
    // mode the database overrides it.
    info.ReadIniFile(folder, rec);
    if (standAlone) {
        TDataInformationRec fromDb;
        // The database could not be read. The row is marked damaged only when the selection's
        // DataBrokenFlag is 1, and RefreshOne then returns Damaged for it from the start without
        // looking again.
        if (!info.GetDataInfoFromPath(folder, fromDb)) {
            if (SelectedDataset().DataBrokenFlag == 1) {
                row.DataStatus = 1;
                return TRefreshResult::Damaged;
            }
            return TRefreshResult::Unchanged;
        }
        // The lock, read-only and information values from the database are written into the
        // information file, so the file mirrors the database for later readers.
        info.WriteIniValue(folder, kSectionDataSts, false, std::to_string(fromDb.UpdateLock),
                           "UPDATE_LOCK");
        info.WriteIniValue(folder, kSectionDataSts, false, std::to_string(fromDb.ReadOnly),
                           "READ_ONLY");
        info.WriteIniFile(folder, kSectionDataInfo, fromDb);
        rec = fromDb;
    } else if (rec.Status == kStatusUnknown) {
        return TRefreshResult::Unchanged;
    } else if (rec.Status == kStatusLocked) {
        // The lock owner is the OpCode without the group part. With OperatorBase 3 and OpCode
        // 30012, DataLock is 12.
        row.DataLock = rec.OpCode - platform::AppSettings().OperatorBase * 10000;
    }
    CopyInformation(rec, row);
    // UpdateDataListRecord writes a child row (RowNo > 0) to the child table, and a parent row to
    // the place's table.
    ctl.UpdateDataListRecord(row);
    return TRefreshResult::Updated;
}

// A row whose database is known to be missing: a child leaves its parent, a
// parent becomes a free slot.
TRefreshResult RefreshMissing(TDataSentakuListCtl& ctl, TDataListRec& row,
                              const std::string& folder, bool standAlone) {
    // Only a local row's information file is removed. Failures are ignored through the error code.
    if (standAlone && row.NetDrive == 0) {
        std::error_code ec;
        fs::remove(TDataInformation::IniPath(folder), ec);
    }
    if (row.RowNo > 0) {
        // A child row is deleted from the database here. RefreshRow then erases it from the
        // parent's Children.
        ctl.DeleteDataListChildRecord(row.Rec, row.RowNo);
        return TRefreshResult::Removed;
    }
    // A parent that already is an unnamed free slot needs no write.
    if (row.EntText.empty() && IsFreeSlotRow(row)) {
        return TRefreshResult::Unchanged;
    }
    MakeFreeSlot(row);
    // In networked mode a shared row keeps the free placeholder name and KyoyuLock 1 instead of an
    // empty name.
    if (!standAlone && row.NetDrive == 1) {
        row.EntText = row.DispName = std::string(kFreeAreaName);
        row.KyoyuLock = 1;
    }
    // Because the row is now a free slot, UpdateDataListRecord also deletes its child rows in the
    // database.
    ctl.UpdateDataListRecord(row);
    return TRefreshResult::Freed;
}

}  // namespace

TRefreshResult TDataSentakuListCtl::RefreshOne(TDataInformation& info, TDataListRec& row) {
    // A row already marked damaged is not checked again.
    if (row.DataStatus == 1) {
        return TRefreshResult::Damaged;
    }
    data::TDM& dm = DM();
    const bool standAlone = PlaceKind == platform::kPlaceLocal;
    if (standAlone && row.NetDrive == 1 && row.KyoyuLock == 0) {
        // The data lies on the shared server only: no working copy to look at.
        return TRefreshResult::Unchanged;
    }
    // The working copy is looked at before the catalogue path.
    const std::string folder = row.LocalPath.empty() ? row.PasName : row.LocalPath;
    if (folder.empty()) {
        return TRefreshResult::Unchanged;
    }
    // Stand-alone mode checks with place kind 0, and networked mode with its own place kind.
    // Unknown, for a folder that does not answer, leaves the row as it is.
    const data::FileState state =
        dm.Places().DataFileExistence(TDataInformation::DbPath(folder), standAlone ? 0 : PlaceKind);
    if (state == data::FileState::Unknown) {
        return TRefreshResult::Unknown;
    }
    if (state == data::FileState::Exists) {
        return RefreshFromFolder(*this, info, row, folder, standAlone);
    }
    return RefreshMissing(*this, row, folder, standAlone);
}

TRefreshResult TDataSentakuListCtl::RefreshRow(TDataInformation& info, TDataSentakuRecArray& rows,
                                               std::size_t parentIndex, int childIndex) {
    // An index out of range, or a busy control, changes nothing.
    if (Busy || parentIndex >= rows.size()) {
        return TRefreshResult::Unchanged;
    }
    TDataSentakuRec& parent = rows[parentIndex];
    if (childIndex >= 0) {
        const auto ci = static_cast<std::size_t>(childIndex);
        if (ci >= parent.Children.size()) {
            return TRefreshResult::Unchanged;
        }
        const TRefreshResult r = RefreshOne(info, parent.Children[ci]);
        // The in-memory list follows the child row deleted by RefreshMissing, and ChildCount stays
        // equal to the vector size.
        if (r == TRefreshResult::Removed) {
            parent.Children.erase(parent.Children.begin() + childIndex);
            parent.ChildCount = static_cast<std::int32_t>(parent.Children.size());
        }
        return r;
    }
    const TRefreshResult r = RefreshOne(info, parent);
    if (r == TRefreshResult::Freed) {
        // The freed parent's child rows were deleted by UpdateDataListRecord, so the in-memory
        // children go too.
        parent.Children.clear();
        parent.ChildCount = 0;
    } else if (r == TRefreshResult::Updated) {
        // Children are refreshed from last to first, so erasing child i does not shift the
        // children not yet visited.
        for (int i = static_cast<int>(parent.Children.size()) - 1; i >= 0; --i) {
            RefreshRow(info, rows, parentIndex, i);
        }
    }
    return r;
}

}  // namespace ruvato::datasel
