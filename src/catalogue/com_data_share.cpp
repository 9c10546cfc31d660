// The transfers of a catalogue row's dataset between the shared server and
// its working copy.
#include "catalogue/com_data_sentaku.h"

#include <filesystem>
#include <set>

#include "catalogue_internal.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "util/ascii.h"

namespace ruvato::datasel {

namespace fs = std::filesystem;
using catalogue_detail::Components;
using catalogue_detail::CopyInformation;
using catalogue_detail::SplitSlotPath;
using catalogue_detail::WithoutTrailingSlash;
using data::DM;

namespace {

inline constexpr std::string_view kStateBoxCaption = "選択データの状態";
// The state box's line colours in the platform's numbering (0x00BBGGRR, high
// byte 0xFF a system colour; widgets/colors.h): the window text, and red.
inline constexpr std::uint32_t kLineText = 0xFF000008;
inline constexpr std::uint32_t kLineRed = 0x0000FF;

class QuietSink final : public platform::IMessageSink {
  public:
    platform::MsgResult Show(platform::MsgKind, std::string_view,
                             platform::MsgButtons buttons) override {
        return platform::DefaultAnswer(buttons);
    }
};

bool HasDatabase(const std::string& folder) {
    std::error_code ec;
    return fs::is_regular_file(TDataInformation::DbPath(folder), ec);
}

std::string LastName(const std::string& path) {
    const std::vector<std::string> parts = Components(path);
    return parts.empty() ? std::string() : parts.back();
}

// A child's working folder: its share path with the parent's share path
// replaced by the parent's working path.
std::string ChildLocalPath(const std::string& childShare, const std::string& share,
                           const std::string& local) {
    const std::string prefix = share + "/";
    if (childShare.size() > prefix.size() &&
        util::AsciiUpper(childShare).rfind(util::AsciiUpper(prefix), 0) == 0) {
        return local + "/" + childShare.substr(prefix.size());
    }
    return local + "/" + LastName(childShare);
}

// The state box of a share copy: the folder, the operator of its status and
// the reason in red.
void ShowShareStateBox(const std::string& folder, const TDataInformationRec& info,
                       std::string_view reason) {
    std::vector<platform::TMessageLine> lines{{"【データフォルダ】", kLineText},
                                              {"　" + folder, kLineText},
                                              {"", kLineText},
                                              {"【オペレータ】", kLineText}};
    const int code = info.OpCode % 10000;
    if (code > 0) {
        lines.push_back({"　" + std::to_string(code), kLineText});
    }
    lines.push_back({"", kLineText});
    lines.push_back({"【オペレータ名】", kLineText});
    lines.push_back({"　" + info.OpName, kLineText});
    lines.push_back({std::string(reason), kLineRed});
    platform::Messages().ShowLines(platform::MsgKind::Information, kStateBoxCaption, lines);
}

bool IsFreeShareSlot(const TDataListRec& row) {
    return row.DispName.empty() || row.DispName == kFreeAreaName || row.DispName == kNewAreaName;
}

// The share and working folders of a row, without a trailing separator.
struct TransferFolders {
    std::string share;
    std::string local;
};
// The folders of `row` when a transfer may start: the list not busy, both
// folders set and both inside the data roots (else refused by CheckSharePair).
std::optional<TransferFolders> TransferFoldersOf(const TDataSentakuRec& row, bool busy,
                                                 bool quiet) {
    TransferFolders folders{WithoutTrailingSlash(row.PasName), WithoutTrailingSlash(row.LocalPath)};
    if (busy || folders.share.empty() || folders.local.empty() ||
        !CheckSharePair(folders.share, folders.local, quiet)) {
        return std::nullopt;
    }
    return folders;
}
}  // namespace

bool TDataSentakuListCtl::ReadShareRecord(const std::string& localPath, TDataSentakuRec& row) {
    row = TDataSentakuRec{};
    if (Busy) {
        return false;
    }
    const std::string local = WithoutTrailingSlash(localPath);
    row.LocalPath = local;
    int netDrive = 0;
    int kyoyuLock = 0;
    if (!ConvLocalPathToSharePath(local, row.PasName, netDrive, kyoyuLock)) {
        row = TDataSentakuRec{};
        return false;
    }
    row.NetDrive = netDrive;
    row.KyoyuLock = kyoyuLock;
    int slot = 0;
    if (const auto split = SplitSlotPath(local)) {
        slot = split->first;
    }
    data::TDM& dm = DM();
    const int group = platform::AppSettings().OperatorBase;
    if (slot <= 0) {
        try {
            data::TOwnTransaction own(dm.IBTransactionDEF());
            const auto found =
                data::ReadCatalogueRowByPath(dm.IBTransactionDEF(), place_, group, local);
            own.Commit();
            slot = found ? found->Rec : 0;
        } catch (const std::exception&) {
            slot = 0;
        }
    }
    if (slot <= 0) {
        row = TDataSentakuRec{};
        return false;
    }
    TDataSentakuRec read;
    read.Rec = slot;
    if (!GetDataListRecord(0, "", read)) {
        row = TDataSentakuRec{};
        return false;
    }
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        for (const data::CatalogueRow& c :
             data::ReadChildCatalogueRows(dm.IBTransactionDEF(), group, place_.Columns)) {
            if (c.Rec == slot) {
                read.Children.push_back(MakeDataListRec(c));
            }
        }
        own.Commit();
    } catch (const std::exception& e) {
        Report(e, "ReadShareRecord", "(子)データリストの取得に失敗しました。");
    }
    read.ChildCount = static_cast<std::int32_t>(read.Children.size());
    row = std::move(read);
    return true;
}

namespace {

// A share that cannot be read leaves the row and its children as they are: the
// result of the take (0), after the state box or TShareError unless quiet;
// nothing when the take may go on (the share is there, or the row is a free
// slot).
std::optional<int> RefuseUnreadableShare(const TDataSentakuRec& row, const std::string& share,
                                         bool quiet) {
    std::error_code ec;
    const fs::file_status st = fs::status(share, ec);
    const bool missing =
        st.type() == fs::file_type::not_found || (!ec && st.type() != fs::file_type::directory);
    const bool unknown = !missing && ec;
    if ((!missing && !unknown) || IsFreeShareSlot(row)) {
        return std::nullopt;
    }
    if (unknown) {
        if (!quiet) {
            platform::Messages().ShowLines(platform::MsgKind::Information, kStateBoxCaption,
                                           {{"【共有データパス】", kLineText},
                                            {share, kLineText},
                                            {std::string(kShareUnreachableLine), kLineRed}});
        }
        return 0;
    }
    if (!quiet) {
        throw TShareError(std::string(kShareUnreachableText));
    }
    return 0;
}

}  // namespace

TDataInformationRec TDataSentakuListCtl::TakeShareInformation(TDataSentakuRec& row,
                                                              const std::string& share,
                                                              TDataInformation& info) {
    TDataInformationRec rec;
    info.ReadIniFile(share, rec);
    const std::string fallback = row.EntText.empty() ? std::string(kFreeAreaName) : row.EntText;
    if (rec.DataListName.empty()) {
        rec.DataListName = fallback;
    }
    if (rec.Shougou.empty()) {
        rec.Shougou = fallback;
    }
    CopyInformation(rec, row);
    row.EntText = row.DispName = rec.DataListName;
    row.KyoyuLock = 0;
    UpdateDataListRecord(row);
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::DeleteChildCatalogueRows(dm.IBTransactionDEF(), row.Rec, row.GroupId);
        own.Commit();
    } catch (const std::exception& e) {
        Report(e, "DeleteDataListChildRecord", "(子)データリストの削除に失敗しました。");
    }
    row.Children.clear();
    row.ChildCount = 0;
    return rec;
}

bool TDataSentakuListCtl::RebuildChildrenFromShare(TDataSentakuRec& row, const std::string& share,
                                                   const std::string& local,
                                                   TDataInformation& info) {
    data::TDM& dm = DM();
    bool damaged = false;
    const std::vector<std::string> subs = platform::ListSubfolders(share, false);
    for (std::size_t i = 0; i < subs.size(); ++i) {
        if (!HasDatabase(subs[i])) {
            continue;
        }
        TDataInformationRec childInfo;
        info.ReadIniFile(subs[i], childInfo);
        TDataListRec child;
        CopyInformation(childInfo, child);
        child.Rec = row.Rec;
        child.RowNo = static_cast<std::int32_t>(i + 1);
        child.GroupId = row.GroupId;
        child.PasName = WithoutTrailingSlash(subs[i]);
        child.Gassan = kGassanDispersed;
        child.NetDrive = row.NetDrive;
        child.UpdateLock = row.UpdateLock;
        child.ReadOnly = row.ReadOnly;
        child.KyoyuLock = 0;
        child.LocalPath = ChildLocalPath(child.PasName, share, local);
        try {
            data::TOwnTransaction own(dm.IBTransactionDEF());
            data::InsertChildCatalogueRow(dm.IBTransactionDEF(), ToCatalogueRow(child),
                                          place_.Columns);
            own.Commit();
        } catch (const std::exception& e) {
            Report(e, "UpdateDataListChildRecord", "(子)データリストの更新に失敗しました。");
        }
        row.Children.push_back(child);
        if (childInfo.Status == kStatusBroken) {
            damaged = true;
        }
    }
    row.ChildCount = static_cast<std::int32_t>(row.Children.size());
    return damaged;
}

int TDataSentakuListCtl::TakeChildrenFromShare(TDataSentakuRec& row, const std::string& share,
                                               const std::string& local, TDataInformation& info,
                                               int r) {
    // The children go into their working folders first (replacing the files
    // there); working folders of children the share no longer has are removed
    // only once every child arrived.
    std::set<std::string> arrived;
    std::vector<TDataListRec*> taken;
    bool complete = true;
    for (TDataListRec& child : row.Children) {
        if (!HasDatabase(child.PasName)) {
            continue;
        }
        const std::string childLocal = ChildLocalPath(child.PasName, share, local);
        const int cr = info.CopyFromShare(child.PasName, childLocal, true);
        if (cr == 0) {
            complete = false;
            break;
        }
        arrived.insert(LastName(childLocal));
        if (cr == 1) {
            taken.push_back(&child);
        }
        child.KyoyuLock = row.KyoyuLock;
        UpdateDataListRecord(child);
    }
    if (!complete) {
        if (r == 1) {
            // Half a dataset is not a working copy: the take is undone.
            for (TDataListRec* child : taken) {
                info.ChangeShareStatus(child->PasName, kStatusFree);
                info.SetShareStatus(ChildLocalPath(child->PasName, share, local), kStatusFree);
                child->KyoyuLock = 0;
                UpdateDataListRecord(*child);
            }
            info.ChangeShareStatus(share, kStatusFree);
            info.SetShareStatus(local, kStatusFree);
            row.KyoyuLock = 0;
            UpdateDataListRecord(row);
        }
        return 0;
    }
    for (const std::string& sub : platform::ListSubfolders(local, false)) {
        if (HasDatabase(sub) && arrived.count(LastName(sub)) == 0) {
            platform::DeleteOrRenameFolder(sub, platform::kFolderDelete, "", false, true);
        }
    }
    return r;
}

int TDataSentakuListCtl::ReceiveFromShare(TDataSentakuRec& row, bool quiet) {
    const std::optional<TransferFolders> folders = TransferFoldersOf(row, Busy, quiet);
    if (!folders) {
        return 0;
    }
    if (row.KyoyuLock == 1) {
        // This installation holds the working copy, which may carry work not yet
        // stored: taking it again would overwrite that work with the share copy.
        return 1;
    }
    const std::string& share = folders->share;
    const std::string& local = folders->local;
    TDataInformation info;
    info.PlaceKind = PlaceKind;
    if (const std::optional<int> refused = RefuseUnreadableShare(row, share, quiet)) {
        return *refused;
    }

    const TDataInformationRec rec = TakeShareInformation(row, share, info);
    bool damaged = rec.Status == kStatusBroken;
    const bool aggregated =
        row.Gassan == kGassanAggregated || row.Gassan == kGassanAggregatedBranches;
    if (!damaged && aggregated) {
        damaged = RebuildChildrenFromShare(row, share, local, info);
    }
    if (damaged) {
        ShowShareStateBox(share, rec, kShareDamagedText);
        return -1;
    }

    // A take that fails leaves the share's marks as it found them: they may be
    // another computer's.
    const int r = info.CopyFromShare(share, local, quiet);
    if (r == 0) {
        return 0;
    }
    if (r == -1) {
        ShowShareStateBox(share, rec,
                          rec.Status == kStatusBroken ? kShareDamagedText : kShareInUseText);
    }
    row.KyoyuLock = r == 1 ? 1 : 0;
    UpdateDataListRecord(row);
    if (!aggregated) {
        return r;
    }
    return TakeChildrenFromShare(row, share, local, info, r);
}

int TDataSentakuListCtl::SendToShare(TDataSentakuRec& row, bool quiet) {
    const std::optional<TransferFolders> folders = TransferFoldersOf(row, Busy, quiet);
    if (!folders) {
        return 0;
    }
    if (row.KyoyuLock != 1) {
        // Only the working copy taken here goes back: any other would overwrite
        // the share copy, perhaps while another computer holds it.
        return 0;
    }
    const std::string& share = folders->share;
    const std::string& local = folders->local;
    TDataInformation info;
    info.PlaceKind = PlaceKind;
    const bool aggregated =
        row.Gassan == kGassanAggregated || row.Gassan == kGassanAggregatedBranches;
    std::vector<TDataListRec*> stored;
    if (aggregated) {
        // While the children are written the parent's share copy reads "being
        // pasted", so that no other computer takes a mix of old and new.
        std::error_code ec;
        const bool shareThere = fs::is_directory(share, ec);
        if (shareThere) {
            info.SetDataStatus(share, kStatusPasting);
        }
        for (TDataListRec& child : row.Children) {
            const std::string childLocal =
                ChildLocalPath(WithoutTrailingSlash(child.PasName), share, local);
            if (!HasDatabase(childLocal)) {
                continue;
            }
            if (info.CopyToShare(WithoutTrailingSlash(child.PasName), childLocal, true) == 0) {
                if (shareThere) {
                    info.SetDataStatus(share, kStatusFree);
                }
                return 0;
            }
            stored.push_back(&child);
        }
    }
    if (info.CopyToShare(share, local, quiet) == 0) {
        return 0;
    }
    row.KyoyuLock = 0;
    UpdateDataListRecord(row);
    for (TDataListRec* child : stored) {
        child->KyoyuLock = row.KyoyuLock;
        UpdateDataListRecord(*child);
    }
    if (!aggregated) {
        return 1;
    }
    // Dispersed datasets removed from the working copy leave the share too; each
    // folder is gone when the delete returns.
    QuietSink quietSink;
    for (const std::string& sub : platform::ListSubfolders(share, false)) {
        if (!HasDatabase(sub) || HasDatabase(local + "/" + LastName(sub))) {
            continue;
        }
        platform::DeleteOrRenameFolder(sub, platform::kFolderDelete, "", false, false, &quietSink);
    }
    return 1;
}

}  // namespace ruvato::datasel
