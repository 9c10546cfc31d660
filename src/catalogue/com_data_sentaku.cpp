#include "catalogue/com_data_sentaku.h"

#include <filesystem>
#include <set>
#include <tuple>
#include <unordered_map>

#include "data/data_module.h"
#include "data/db_error.h"
#include "data/fb/fb.h"
#include "data/operator_settings.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "util/ascii.h"
#include "util/sjis.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::datasel {

namespace fs = std::filesystem;
using data::DM;

namespace {

// --- UTF-8 code points

std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = b;
        std::size_t n = 1;
        if (b >= 0xF0) {
            n = 4;
            cp = b & 0x07u;
        } else if (b >= 0xE0) {
            n = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xC0) {
            n = 2;
            cp = b & 0x1Fu;
        }
        if (i + n > s.size()) {
            n = 1;
            cp = b;
        } else {
            for (std::size_t k = 1; k < n; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
            }
        }
        out.push_back(cp);
        i += n;
    }
    return out;
}

std::string Encode(const std::u32string& s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Full-width forms of U+FF61..U+FF9F (half-width katakana and signs).
constexpr char16_t kHalfKana[] =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ"
    u"マミムメモヤユヨラリルレロワン゛゜";

bool TakesVoicedMark(char32_t kana) {
    return (kana >= U'カ' && kana <= U'ト') || (kana >= U'ハ' && kana <= U'ホ');
}

bool IsHaRow(char32_t kana) {
    return kana == U'ハ' || kana == U'ヒ' || kana == U'フ' || kana == U'ヘ' || kana == U'ホ';
}

bool IsFreeSlotRow(const TDataListRec& r) {
    return r.Shougou.empty() && r.Kishu == 0 && r.Kimatu == 0;
}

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

// The information of a dataset copied into its row.
void CopyInformation(const TDataInformationRec& info, TDataListRec& r) {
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
    r.UpdateLock = info.UpdateLock;
    r.Gassan = info.GassanKbn;
    r.Cloud = info.CloudShare;
    r.ReadOnly = info.ReadOnly;
    r.EntText = info.DataListName;
    if (r.EntText.empty() || r.EntText == kFreeAreaName || r.EntText == kNewAreaName) {
        r.EntText = info.Shougou;
    }
    r.DispName = r.EntText;
}

}  // namespace

// --- search conditions

int SortKindOfColumn(int sortCol) {
    switch (sortCol) {
        case kSortColName:
            return 2;
        case kSortColYear:
            return 3;
        case kSortColPeriod:
            return 4;
        case kSortColFolder:
            return 5;
        case kSortColVersion:
            return 6;
        case kSortColCode:
            return 7;
        default:
            return 1;
    }
}

std::string ToFullWidthUpper(std::string_view utf8) {
    const std::u32string in = Decode(utf8);
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c == U' ') {
            c = U'\u3000';
        } else if (c >= 0x21 && c <= 0x7E) {
            c = c - 0x21 + 0xFF01;
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            c = kHalfKana[c - 0xFF61];
            const char32_t next = i + 1 < in.size() ? in[i + 1] : 0;
            if (next == 0xFF9E && (TakesVoicedMark(c) || c == U'ウ')) {
                c = c == U'ウ' ? U'ヴ' : c + 1;
                ++i;
            } else if (next == 0xFF9F && IsHaRow(c)) {
                c = c + 2;
                ++i;
            }
        }
        if (c >= 0xFF41 && c <= 0xFF5A) {
            c = c - 0xFF41 + 0xFF21;
        }
        out.push_back(c);
    }
    return Encode(out);
}

bool MatchesConditions(const TDataListRec& row, const TDataKensakuRec& cond) {
    if (cond.DataType > 0) {
        if (row.DataType != cond.DataType) {
            return false;
        }
        if (cond.CodeType != 0 && row.CodeType != cond.CodeType) {
            return false;
        }
    } else if (cond.DataType == -13 && row.DataType != 1 && row.DataType != 3) {
        return false;
    }
    if (!cond.DataName.empty() &&
        ToFullWidthUpper(row.DispName).find(ToFullWidthUpper(cond.DataName)) == std::string::npos) {
        return false;
    }
    if (cond.Tanto != 0 && cond.Tanto != row.Tantou) {
        return false;
    }
    if (!cond.DataVer.empty()) {
        const std::string& text = cond.DataVer;
        const auto dot = text.find('.');
        const int major = util::ToIntDef(text.substr(0, dot), 0);
        const int minor = dot == std::string::npos ? 0 : util::ToIntDef(text.substr(dot + 1), 0);
        switch (cond.VerRule) {
            case 1:
                if (row.VerMajor != major) {
                    return false;
                }
                break;
            case 2:
                if (std::make_tuple(row.VerMajor, row.VerMinor1) < std::make_tuple(major, minor)) {
                    return false;
                }
                break;
            default:
                if (std::to_string(row.VerMajor) + "." + std::to_string(row.VerMinor1) != text) {
                    return false;
                }
                break;
        }
    }
    const std::string prefix = util::TrimWide(cond.DataCode);
    if (!prefix.empty()) {
        const int n = static_cast<int>(util::Cp932Length(prefix));
        if (util::AsciiUpper(util::FixedWidthLeft(row.DataCode, n)) != util::AsciiUpper(prefix)) {
            return false;
        }
    }
    return true;
}

TDataSentakuRecDispArray FilterRows(const TDataSentakuRecArray& rows, const TDataKensakuRec& cond) {
    TDataSentakuRecDispArray shown;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (MatchesConditions(rows[i], cond)) {
            shown.push_back(static_cast<int>(i));
        }
    }
    return shown;
}

namespace {

data::SearchConditionRow ToRow(const TDataKensakuRec& r) {
    data::SearchConditionRow row;
    row.OpCode = r.OpCode;
    row.ListType = r.ListType;
    row.JyokenUse = r.JyokenUse;
    row.DataType = r.DataType;
    row.CodeType = r.CodeType;
    row.DataCode = r.DataCode;
    row.DataName = r.DataName;
    row.Tanto = r.Tanto;
    row.DataVer = r.DataVer;
    row.SeihinName = r.SeihinName;
    row.SortCol = r.SortCol;
    row.SortType = r.SortType;
    return row;
}

void ReportError(const std::exception& e, std::string_view place, std::string_view message) {
    if (const auto* fe = dynamic_cast<const data::fb::Error*>(&e)) {
        data::ReportDatabaseError(*fe, place, message, true);
    } else {
        data::ShowErrorWithDetail(message, e.what());
    }
}

}  // namespace

bool SelectKensakuRecord(std::int32_t opCode, std::int32_t listType, TDataKensakuRec& out) {
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        std::optional<data::SearchConditionRow> row =
            data::SelectSearchConditions(dm.IBTransactionDEF(), opCode, listType);
        if (!row) {
            row = data::SearchConditionRow{};
            row->OpCode = opCode;
            row->ListType = listType;
            data::InsertSearchConditions(dm.IBTransactionDEF(), *row);
        }
        own.Commit();
        out = TDataKensakuRec{};
        out.OpCode = opCode;
        out.ListType = listType;
        out.JyokenUse = row->JyokenUse;
        out.DataType = row->DataType;
        out.CodeType = row->CodeType;
        out.DataCode = row->DataCode;
        out.DataName = row->DataName;
        out.Tanto = row->Tanto;
        out.DataVer = row->DataVer;
        out.SeihinName = row->SeihinName;
        out.SortCol = row->SortCol;
        out.SortType = row->SortType;
        return true;
    } catch (const std::exception& e) {
        ReportError(e, "TDataListKensakuBox.SelectRecord",
                    "検索条件レコードの参照に失敗しました。");
    }
    return false;
}

bool UpdateKensakuRecord(const TDataKensakuRec& rec) {
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::UpdateSearchConditions(dm.IBTransactionDEF(), ToRow(rec));
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        ReportError(e, "TDataListKensakuBox.UpdateRecord",
                    "検索条件レコードの更新に失敗しました。");
    }
    return false;
}

bool UpdateKensakuSortField(const TDataKensakuRec& rec) {
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::UpdateSearchSort(dm.IBTransactionDEF(), rec.OpCode, rec.ListType, rec.SortCol,
                               rec.SortType);
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        ReportError(e, "TDataListKensakuBox.UpdateRecordSortField",
                    "検索条件レコードの更新に失敗しました。");
    }
    return false;
}

// --- the list

TDataSentakuListCtl::TDataSentakuListCtl() : PlaceKind(platform::AppSettings().PlaceKind) {
    place_.Columns = data::CatalogueColumnsFor(DM().System().SystemDbVersion());
}

bool TDataSentakuListCtl::Report(const std::exception& e, std::string_view operation,
                                 std::string_view message) {
    ReportError(e, "TDataSentakuListCtl." + std::string(operation), message);
    return false;
}

void TDataSentakuListCtl::SetDataPlace(int place) {
    if (PlaceKind == platform::kPlaceLocal || place <= 0) {
        place_.Table = data::CatalogueTable::DataList;
        placeRec_ = 0;
        place_.DataPlaceRec = 0;
        return;
    }
    place_.Table = data::CatalogueTable::DataListEx;
    placeRec_ = place;
    place_.DataPlaceRec = place;
}

bool TDataSentakuListCtl::Execute(int shareFilter, int sortKind, const std::string& customOrder,
                                  bool descending) {
    if (Busy) {
        return false;
    }
    parents_.clear();
    children_.clear();
    const auto& app = platform::AppSettings();
    data::TDM& dm = DM();
    data::CatalogueListQuery q;
    q.Place = place_;
    q.GroupId = app.OperatorBase;
    q.RowFilter =
        static_cast<data::CatalogueRowFilter>(RowFilter >= 0 && RowFilter <= 2 ? RowFilter : 0);
    q.Nendo = NendoFilter;
    q.Shougou = ShougouFilter;
    q.SortKind = sortKind;
    q.Descending = descending;
    q.CustomOrder = customOrder;
    q.LeaveOutTakenFreeSlots = PlaceKind == platform::kPlaceLocal && shareFilter == 1;
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const std::vector<data::CatalogueRow> rows =
            data::ReadCatalogueRows(dm.IBTransactionDEF(), q);
        parents_.reserve(rows.size());
        std::unordered_map<int, std::size_t> firstOfRec;
        for (const data::CatalogueRow& row : rows) {
            TDataSentakuRec rec;
            static_cast<TDataListRec&>(rec) = MakeDataListRec(row);
            firstOfRec.emplace(rec.Rec, parents_.size());
            parents_.push_back(std::move(rec));
        }
        const std::vector<data::CatalogueRow> childRows =
            data::ReadChildCatalogueRows(dm.IBTransactionDEF(), app.OperatorBase, place_.Columns);
        children_.reserve(childRows.size());
        for (const data::CatalogueRow& row : childRows) {
            children_.push_back(MakeDataListRec(row));
            const auto it = firstOfRec.find(row.Rec);
            if (it != firstOfRec.end()) {
                TDataSentakuRec& parent = parents_[it->second];
                parent.Children.push_back(children_.back());
                parent.ChildCount = static_cast<std::int32_t>(parent.Children.size());
            }
        }
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "Execute", "データリストの取得に失敗しました。");
    }
}

bool TDataSentakuListCtl::GetDataListRecord(int by, const std::string& path, TDataListRec& rec) {
    if (Busy) {
        return false;
    }
    const auto& app = platform::AppSettings();
    data::TDM& dm = DM();
    std::string catalogPath;
    if (by != 0) {
        TDataListRec target;
        if (!GetLocalPathToData(path, rec.Gassan, target)) {
            return false;
        }
        catalogPath = target.PasName;
    }
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        std::optional<data::CatalogueRow> row;
        if (by == 0) {
            row = rec.RowNo > 0
                      ? data::ReadChildCatalogueRow(dm.IBTransactionDEF(), app.OperatorBase,
                                                    rec.Rec, rec.RowNo, place_.Columns)
                      : data::ReadCatalogueRowByRec(dm.IBTransactionDEF(), place_, app.OperatorBase,
                                                    rec.Rec);
        } else {
            row = data::ReadCatalogueRowByPath(dm.IBTransactionDEF(), place_, app.OperatorBase,
                                               catalogPath);
            if (!row) {
                row = data::ReadChildCatalogueRowByPath(dm.IBTransactionDEF(), app.OperatorBase,
                                                        catalogPath, place_.Columns);
            }
        }
        own.Commit();
        if (!row) {
            return false;
        }
        rec = MakeDataListRec(*row);
        return true;
    } catch (const std::exception& e) {
        return Report(e, "GetDataListRecord", "データリストの取得に失敗しました。");
    }
}

bool TDataSentakuListCtl::InsertDataListRecord(const TDataListRec& rec) {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::InsertCatalogueRow(dm.IBTransactionDEF(), place_, ToCatalogueRow(rec));
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "InsertDataListRecord", "データリストの追加に失敗しました。");
    }
}

bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& rec) {
    if (Busy) {
        return false;
    }
    // Only CHILD_DATALIST rows carry a row number: they are the dispersed rows.
    if (rec.RowNo > 0) {
        return UpdateDataListChildRecord(rec);
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::UpdateCatalogueRow(dm.IBTransactionDEF(), place_, ToCatalogueRow(rec));
        if (IsFreeSlotRow(rec)) {
            data::DeleteChildCatalogueRows(dm.IBTransactionDEF(), rec.Rec, rec.GroupId);
        }
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "UpdateDataListRecord", "データリストの更新に失敗しました。");
    }
}

bool TDataSentakuListCtl::GetDataListChildRecord(int rec, int rowNo, TDataListRec& out) {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const auto row =
            data::ReadChildCatalogueRow(dm.IBTransactionDEF(), platform::AppSettings().OperatorBase,
                                        rec, rowNo, place_.Columns);
        own.Commit();
        if (!row) {
            return false;
        }
        out = MakeDataListRec(*row);
        return true;
    } catch (const std::exception& e) {
        return Report(e, "GetDataListChildRecord", "(子)データリストの取得に失敗しました。");
    }
}

bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& rec) {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::UpdateChildCatalogueRow(dm.IBTransactionDEF(), ToCatalogueRow(rec), place_.Columns);
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "UpdateDataListChildRecord", "(子)データリストの更新に失敗しました。");
    }
}

bool TDataSentakuListCtl::DeleteDataListChildRecord(int rec, int rowNo) {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::DeleteChildCatalogueRow(dm.IBTransactionDEF(), rec, rowNo,
                                      platform::AppSettings().OperatorBase);
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "DeleteDataListChildRecord", "(子)データリストの削除に失敗しました。");
    }
}

bool TDataSentakuListCtl::DeleteDataListRecord(const std::string& pasName) {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::DeleteCatalogueSlotsAbove(dm.IBTransactionDEF(), place_, pasName,
                                        platform::Published().DataListCnt);
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "DeleteDataListRecord", "データリストの削除に失敗しました。");
    }
}

void TDataSentakuListCtl::RenumberAddedSlots() {
    if (Busy || PlaceKind == platform::kPlaceLocal) {
        return;
    }
    data::TDM& dm = DM();
    const int count = platform::Published().DataListCnt;
    data::TOwnTransaction own(dm.IBTransactionDEF());
    const std::vector<int> recs =
        data::ReadCatalogueRecsAbove(dm.IBTransactionDEF(), place_, count);
    int next = count + 1;
    for (const int rec : recs) {
        if (rec != next) {
            data::RenumberCatalogueRow(dm.IBTransactionDEF(), place_, rec, next);
        }
        ++next;
    }
    own.Commit();
}

int TDataSentakuListCtl::GetDataFolderName() {
    if (Busy) {
        return -1;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const int max = data::MaxCatalogueRec(dm.IBTransactionDEF(), place_,
                                              platform::AppSettings().OperatorBase);
        own.Commit();
        return max;
    } catch (const std::exception& e) {
        Report(e, "GetDataFolderName", "最大のレコー番号の取得に失敗しました。");
    }
    return -1;
}

bool TDataSentakuListCtl::IsDataPathToroku(const std::string& path) {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const bool found = data::IsCataloguePathRegistered(
            dm.IBTransactionDEF(), place_, platform::AppSettings().OperatorBase, path);
        own.Commit();
        return found;
    } catch (const std::exception& e) {
        return Report(e, "IsDataPathToroku", "データリストの登録チェックに失敗しました。");
    }
}

bool TDataSentakuListCtl::IsCatalogueEmpty() {
    if (Busy) {
        return false;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const bool empty = data::IsCatalogueEmpty(dm.IBTransactionDEF(), place_);
        own.Commit();
        return empty;
    } catch (const std::exception& e) {
        return Report(e, "IsCatalogueEmpty", "データリストの取得に失敗しました。");
    }
}

namespace {

// The slot number and the rest of a path under the data root ("<root>/0007/02"
// gives 7 and "02"); nothing for a path outside the root.
std::optional<std::pair<int, std::string>> SplitSlotPath(const std::string& path) {
    std::string root = platform::AppSettings().SystemDataFolder;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    const std::string upper = util::AsciiUpper(path);
    const std::string prefix = util::AsciiUpper(root) + "/";
    if (root.empty() || upper.rfind(prefix, 0) != 0) {
        return std::nullopt;
    }
    const std::string rest = path.substr(prefix.size());
    const auto sep = rest.find('/');
    const std::string slot = rest.substr(0, sep);
    const int rec = util::ToIntDef(slot, -1);
    if (rec <= 0) {
        return std::nullopt;
    }
    return std::make_pair(rec, sep == std::string::npos ? std::string() : rest.substr(sep + 1));
}

std::string StripSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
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

}  // namespace

bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& path, std::string& sharePath,
                                                   int& netDrive, int& kyoyuLock) {
    sharePath = path;
    netDrive = 0;
    kyoyuLock = 0;
    if (Busy) {
        return false;
    }
    if (PlaceKind != platform::kPlaceLocal) {
        return true;
    }
    data::TDM& dm = DM();
    try {
        data::TOwnTransaction own(dm.IBTransactionDEF());
        const int registered = data::CountRegisteredPath(
            dm.IBTransactionDEF(), platform::AppSettings().OperatorBase, path);
        if (registered == 0) {
            if (const auto slot = SplitSlotPath(path)) {
                if (const auto info = data::ReadSlotShareInfo(dm.IBTransactionDEF(), slot->first)) {
                    sharePath = StripSlash(info->PasName);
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
        return Report(e, "ConvLocalPathToSharePath", "データリストの取得に失敗しました。");
    }
}

bool TDataSentakuListCtl::GetLocalPathToData(const std::string& path, int gassan,
                                             TDataListRec& rec) {
    rec.PasName = path;
    rec.Gassan = static_cast<std::uint8_t>(gassan);
    if (Busy) {
        return false;
    }
    if (PlaceKind == platform::kPlaceLocal) {
        data::TDM& dm = DM();
        try {
            data::TOwnTransaction own(dm.IBTransactionDEF());
            const int registered = data::CountRegisteredPath(
                dm.IBTransactionDEF(), platform::AppSettings().OperatorBase, path);
            if (registered == 0) {
                const std::vector<std::string> parts = Components(path);
                if (IsParentGassan(gassan) && !parts.empty()) {
                    const int slot = util::ToIntDef(parts.back(), 0);
                    if (const auto pas = data::ReadSlotPath(dm.IBTransactionDEF(), slot)) {
                        rec.PasName = *pas;
                        rec.Rec = slot;
                        rec.NetDrive = 1;
                    }
                } else if (!IsParentGassan(gassan) && parts.size() >= 2) {
                    const int slot = util::ToIntDef(parts[parts.size() - 2], 0);
                    for (const std::string& child :
                         data::ReadChildSlotPaths(dm.IBTransactionDEF(), slot)) {
                        const std::vector<std::string> c = Components(child);
                        if (!c.empty() && c.back() == parts.back()) {
                            rec.PasName = child;
                            rec.Rec = slot;
                            rec.NetDrive = 1;
                            break;
                        }
                    }
                }
            }
            own.Commit();
        } catch (const std::exception& e) {
            return Report(e, "GetLocalPathToData", "データリストの取得に失敗しました。");
        }
    }
    rec.PasName = StripSlash(rec.PasName);
    rec.LocalPath = WorkingPath(rec.PasName, rec.Rec, rec.Gassan, rec.NetDrive);
    if (rec.NetDrive == 1 && rec.LocalPath == rec.PasName) {
        rec.NetDrive = 0;
    }
    return true;
}

// --- refresh

TRefreshResult TDataSentakuListCtl::RefreshOne(TDataInformation& info, TDataListRec& row) {
    if (row.DataStatus == 1) {
        return TRefreshResult::Damaged;
    }
    data::TDM& dm = DM();
    const bool standAlone = PlaceKind == platform::kPlaceLocal;
    if (standAlone && row.NetDrive == 1 && row.KyoyuLock == 0) {
        // The data lies on the shared server only: no working copy to look at.
        return TRefreshResult::Unchanged;
    }
    const std::string folder = row.LocalPath.empty() ? row.PasName : row.LocalPath;
    if (folder.empty()) {
        return TRefreshResult::Unchanged;
    }
    const data::FileState state =
        dm.Places().DataFileExistence(TDataInformation::DbPath(folder), standAlone ? 0 : PlaceKind);
    if (state == data::FileState::Unknown) {
        return TRefreshResult::Unknown;
    }
    if (state == data::FileState::Exists) {
        TDataInformationRec rec;
        info.ReadIniFile(folder, rec);
        if (standAlone) {
            TDataInformationRec fromDb;
            if (!info.GetDataInfoFromPath(folder, fromDb)) {
                if (SelectedDataset().DataBrokenFlag == 1) {
                    row.DataStatus = 1;
                    return TRefreshResult::Damaged;
                }
                return TRefreshResult::Unchanged;
            }
            info.WriteIniValue(folder, kSectionDataSts, false, std::to_string(fromDb.UpdateLock),
                               "UPDATE_LOCK");
            info.WriteIniValue(folder, kSectionDataSts, false, std::to_string(fromDb.ReadOnly),
                               "READ_ONLY");
            info.WriteIniFile(folder, kSectionDataInfo, fromDb);
            rec = fromDb;
        } else if (rec.Status == kStatusUnknown) {
            return TRefreshResult::Unchanged;
        } else if (rec.Status == kStatusLocked) {
            row.DataLock = rec.OpCode - platform::AppSettings().OperatorBase * 10000;
        }
        CopyInformation(rec, row);
        UpdateDataListRecord(row);
        return TRefreshResult::Updated;
    }
    // The database is known to be missing.
    if (standAlone && row.NetDrive == 0) {
        std::error_code ec;
        fs::remove(TDataInformation::IniPath(folder), ec);
    }
    if (row.RowNo > 0) {
        DeleteDataListChildRecord(row.Rec, row.RowNo);
        return TRefreshResult::Removed;
    }
    if (row.EntText.empty() && IsFreeSlotRow(row)) {
        return TRefreshResult::Unchanged;
    }
    MakeFreeSlot(row);
    if (!standAlone && row.NetDrive == 1) {
        row.EntText = row.DispName = std::string(kFreeAreaName);
        row.KyoyuLock = 1;
    }
    UpdateDataListRecord(row);
    return TRefreshResult::Freed;
}

TRefreshResult TDataSentakuListCtl::RefreshRow(TDataInformation& info, TDataSentakuRecArray& rows,
                                               std::size_t parentIndex, int childIndex) {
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
        if (r == TRefreshResult::Removed) {
            parent.Children.erase(parent.Children.begin() + childIndex);
            parent.ChildCount = static_cast<std::int32_t>(parent.Children.size());
        }
        return r;
    }
    const TRefreshResult r = RefreshOne(info, parent);
    if (r == TRefreshResult::Freed) {
        parent.Children.clear();
        parent.ChildCount = 0;
    } else if (r == TRefreshResult::Updated) {
        for (int i = static_cast<int>(parent.Children.size()) - 1; i >= 0; --i) {
            RefreshRow(info, rows, parentIndex, i);
        }
    }
    return r;
}

// --- usage recorder

namespace {

// The shared-server copy's state is the share operations' own: opening and
// releasing the working copy write it back as they found it.
void KeepShareState(const std::string& folder, TDataInformationRec& rec) {
    const data::TDatasetState now = data::ReadDatasetState(folder);
    rec.ShareStatus = static_cast<std::uint8_t>(now.ShareStatus);
    rec.ShareOpCode = now.ShareOpCode;
    rec.ShareOpName = now.ShareOpName;
}

}  // namespace

void TDatasetUsageRecorder::DatasetOpened(const std::string& folder) {
    const auto& app = platform::AppSettings();
    if (app.PlaceKind != platform::kPlaceLocal) {
        return;
    }
    // The status lives in a regular file: a FIFO, device or folder in its place
    // can neither hold it nor be read without waiting, so the dataset is not used.
    const fs::path ini = TDataInformation::IniPath(folder);
    std::error_code ec;
    const fs::file_status st = fs::status(ini, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        throw data::EDatasetRefused(std::string(kIniNotAFileHead) + ini.filename().string() +
                                    std::string(kIniNotAFileTail) + "\r" + ini.string());
    }
    TDataInformation info;
    info.PlaceKind = app.PlaceKind;
    TDataInformationRec rec;
    if (!info.GetDataInfoRec(rec)) {
        return;
    }
    rec.Status = kStatusInUse;
    rec.OpCode = app.OperatorCode;
    rec.OpName = data::LogonOperator().OperatorName;
    KeepShareState(folder, rec);
    info.WriteIniFile(folder, {}, rec);
}

void TDatasetUsageRecorder::DatasetReleasing(const std::string& folder, bool record, bool list) {
    if (!record && !list) {
        return;
    }
    const auto& app = platform::AppSettings();
    TDataInformation info;
    info.PlaceKind = app.PlaceKind;
    TDataInformationRec rec;
    if (!info.GetDataInfoRec(rec)) {
        return;
    }
    rec.Status = kStatusFree;
    if (record && app.PlaceKind == platform::kPlaceLocal) {
        // Only the mark the opening set is taken back: a state another program
        // wrote meanwhile (damaged, being saved, cleared) stays as it is.
        const bool ownMark = data::ReadDatasetState(folder).Status == kStatusInUse;
        KeepShareState(folder, rec);
        info.WriteIniFile(folder, ownMark ? std::string_view{} : kSectionDataInfo, rec);
    }
    if (!list) {
        return;
    }
    TDataSentakuListCtl ctl;
    ctl.PlaceKind = app.PlaceKind;
    ctl.SetDataPlace(DataPlace);
    TDataListRec row;
    if (!ctl.GetDataListRecord(1, folder, row)) {
        return;
    }
    row.DataCode = rec.Code;
    row.Shougou = rec.Shougou;
    row.Nendo = rec.Nendo;
    row.Kishu = util::TextToDate(rec.Kishu);
    row.Kimatu = util::TextToDate(rec.Kimatu);
    row.KikanText = KikanText(row.Kishu, row.Kimatu);
    row.DataType = rec.DataKbn;
    row.CodeType = rec.CodeKbn;
    row.Tantou = rec.Tanto;
    row.VerMajor = rec.VerMajor;
    row.VerMinor1 = rec.VerMinor1;
    row.VerMinor2 = rec.VerMinor2;
    row.VerText = rec.VerText;
    row.Gassan = rec.GassanKbn;
    row.Cloud = rec.CloudShare;
    ctl.UpdateDataListRecord(row);
}

// --- shared-server datasets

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
    TransferFolders folders{StripSlash(row.PasName), StripSlash(row.LocalPath)};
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
    const std::string local = StripSlash(localPath);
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

    std::error_code ec;
    const fs::file_status st = fs::status(share, ec);
    const bool missing =
        st.type() == fs::file_type::not_found || (!ec && st.type() != fs::file_type::directory);
    const bool unknown = !missing && ec;
    if ((missing || unknown) && !IsFreeShareSlot(row)) {
        // The share cannot be read: the row and its children stay as they are.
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

    bool damaged = rec.Status == kStatusBroken;
    const bool aggregated =
        row.Gassan == kGassanAggregated || row.Gassan == kGassanAggregatedBranches;
    if (!damaged && aggregated) {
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
            child.PasName = StripSlash(subs[i]);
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
            const std::string childLocal = ChildLocalPath(StripSlash(child.PasName), share, local);
            if (!HasDatabase(childLocal)) {
                continue;
            }
            if (info.CopyToShare(StripSlash(child.PasName), childLocal, true) == 0) {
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
