/*
 * Filters and explains the dataset list, and reads and writes the list's catalogue rows. Search
 * conditions come either from the stored search record (SelectKensakuRecord) or from parameter
 * text (SelectionParameters, SplitParameterLines and CallerConditions). MatchesConditions applies
 * them to a row; FilterRows gives the shown indices and CountHidden the reasons rows were left
 * out. Names are compared after ToFullWidthUpper, which folds width, case and half-width kana.
 * TDataSentakuListCtl runs each database step in its own transaction on IBTransactionDEF. Its
 * methods refuse while Busy, and all but RenumberAddedSlots turn exceptions into a shown error
 * through Report. SetDataPlace picks the table that Execute and the record methods then use.
 */
#include "catalogue/com_data_sentaku.h"

#include <filesystem>
#include <set>
#include <tuple>
#include <unordered_map>

#include "catalogue_internal.h"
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
    // The lead byte sets the sequence length and its payload bits; each following byte gives 6
    // bits. "ア" (E3 82 A2) gives 3, then 0xC2, then 0x30A2. A sequence cut short by the end of the
    // text keeps its lead byte as one code point, and any byte below 0xC0 is taken as it stands.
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

// The byte count is chosen by the code point's size: below 0x80 one byte, below 0x800 two, below
// 0x10000 three, else four.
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

// In the katakana block the voiced letter follows its base letter, so base + 1 is the voiced form:
// カ gives ガ and ト gives ド.
bool TakesVoicedMark(char32_t kana) {
    return (kana >= U'カ' && kana <= U'ト') || (kana >= U'ハ' && kana <= U'ホ');
}

// The semi-voiced form is base + 2: ハ gives パ, with バ between them.
bool IsHaRow(char32_t kana) {
    return kana == U'ハ' || kana == U'ヒ' || kana == U'フ' || kana == U'ヘ' || kana == U'ホ';
}

}  // namespace

bool catalogue_detail::IsFreeSlotRow(const TDataListRec& r) {
    return r.Shougou.empty() && r.Kishu == 0 && r.Kimatu == 0;
}

// --- search conditions

int SortKindOfColumn(int sortCol) {
    // Any column not listed, including an unknown one, sorts by kind 1.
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
    // The result is a key for comparison. An ASCII space becomes U+3000. Printable ASCII shifts
    // into the full-width block: 'a' (0x61) becomes 0xFF41, and the fold below makes it 'Ａ'
    // (0xFF21). Other code points are kept.
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c == U' ') {
            c = U'\u3000';
        } else if (c >= 0x21 && c <= 0x7E) {
            c = c - 0x21 + 0xFF01;
        } else if (c >= 0xFF61 && c <= 0xFF9F) {
            // A half-width kana takes its full-width form from kHalfKana by its offset from
            // U+FF61.
            c = kHalfKana[c - 0xFF61];
            const char32_t next = i + 1 < in.size() ? in[i + 1] : 0;
            // A following half-width voiced mark (U+FF9E) is merged into the letter and skipped:
            // ｶﾞ gives ガ, and ｳﾞ gives ヴ, which is not base + 1.
            if (next == 0xFF9E && (TakesVoicedMark(c) || c == U'ウ')) {
                c = c == U'ウ' ? U'ヴ' : c + 1;
                ++i;
            } else if (next == 0xFF9F && IsHaRow(c)) {
                c = c + 2;
                ++i;
            }
        }
        // Full-width lowercase is folded to uppercase, both when typed that way and when converted
        // from ASCII above.
        if (c >= 0xFF41 && c <= 0xFF5A) {
            c = c - 0xFF41 + 0xFF21;
        }
        out.push_back(c);
    }
    return Encode(out);
}

namespace {

bool MatchesType(const TDataListRec& row, const TDataKensakuRec& cond) {
    // A positive type asks for that exact type and, when CodeType is set, that code type as well.
    if (cond.DataType > 0) {
        return row.DataType == cond.DataType &&
               (cond.CodeType == 0 || row.CodeType == cond.CodeType);
    }
    // Zero or another non-positive type accepts any type, except -13, which accepts types 1 and 3
    // only.
    return cond.DataType != -13 || row.DataType == 1 || row.DataType == 3;
}

// The version "major[.minor]" by the condition's rule: the same major, at
// least that version, or (else) exactly "major.minor".
bool MatchesVersion(const TDataListRec& row, const TDataKensakuRec& cond) {
    const std::string& text = cond.DataVer;
    if (text.empty()) {
        return true;
    }
    const auto dot = text.find('.');
    // "3.2" gives 3 and 2. "3" gives 3 and 0. Text that is not a number reads as 0.
    const int major = util::ToIntDef(text.substr(0, dot), 0);
    const int minor = dot == std::string::npos ? 0 : util::ToIntDef(text.substr(dot + 1), 0);
    switch (cond.VerRule) {
        case 1:
            return row.VerMajor == major;
        case 2:
            // Compared as the pair (major, minor): a row at 3.5 passes "3.2", and a row at 2.9
            // does not. VerMinor2 plays no part in any rule.
            return std::make_tuple(row.VerMajor, row.VerMinor1) >= std::make_tuple(major, minor);
        default:
            // The row's "major.minor" text must equal the condition text: a row at 3.2 matches
            // "3.2" only.
            return std::to_string(row.VerMajor) + "." + std::to_string(row.VerMinor1) == text;
    }
}

bool MatchesCodePrefix(const TDataListRec& row, const TDataKensakuRec& cond) {
    // Only as much of the row's code as the trimmed prefix's util::Cp932Length is compared, cut by
    // util::FixedWidthLeft. Both sides are ASCII-uppercased, so "ab" matches a code starting "AB".
    const std::string prefix = util::TrimWide(cond.DataCode);
    if (prefix.empty()) {
        return true;
    }
    const int n = static_cast<int>(util::Cp932Length(prefix));
    return util::AsciiUpper(util::FixedWidthLeft(row.DataCode, n)) == util::AsciiUpper(prefix);
}

}  // namespace

bool MatchesConditions(const TDataListRec& row, const TDataKensakuRec& cond) {
    if (!MatchesType(row, cond)) {
        return false;
    }
    // The condition name may appear anywhere in the shown name. Both sides go through
    // ToFullWidthUpper, so width and case do not matter.
    if (!cond.DataName.empty() &&
        ToFullWidthUpper(row.DispName).find(ToFullWidthUpper(cond.DataName)) == std::string::npos) {
        return false;
    }
    // A zero Tanto in the condition accepts any row.
    if (cond.Tanto != 0 && cond.Tanto != row.Tantou) {
        return false;
    }
    return MatchesVersion(row, cond) && MatchesCodePrefix(row, cond);
}

THiddenDatasets CountHidden(const TDataSentakuRecArray& rows, const TDataKensakuRec& cond) {
    THiddenDatasets hidden;
    const auto dot = cond.DataVer.find('.');
    const int major = util::ToIntDef(cond.DataVer.substr(0, dot), 0);
    const int minor =
        dot == std::string::npos ? 0 : util::ToIntDef(cond.DataVer.substr(dot + 1), 0);
    for (const TDataListRec& row : rows) {
        // Rows with no period are skipped here whatever their name, unlike IsFreeSlotRow, which
        // also asks for an empty trade name.
        const bool freeSlot = row.Kishu == 0 && row.Kimatu == 0;
        if (freeSlot || MatchesConditions(row, cond)) {
            continue;
        }
        // Each hidden row is counted once, under the first failing test: kind, then version, then
        // anything else (name, Tanto or code prefix) as Search.
        if (!MatchesType(row, cond)) {
            ++hidden.OtherKind;
        } else if (!MatchesVersion(row, cond)) {
            // With "3.2" and rule 1, a row at 2.5 is older and counts as NeedsUpdate, while a row
            // at 4.0 counts as OtherVersion.
            const bool older =
                std::make_tuple(row.VerMajor, row.VerMinor1) < std::make_tuple(major, minor);
            ++(older ? hidden.NeedsUpdate : hidden.OtherVersion);
        } else {
            ++hidden.Search;
        }
    }
    return hidden;
}

std::vector<std::string> SplitParameterLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        // CR and LF both end a line, and empty lines are dropped, so a CRLF pair yields no blank
        // entry.
        if (c == '\r' || c == '\n') {
            if (!current.empty()) {
                lines.push_back(std::move(current));
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        lines.push_back(std::move(current));
    }
    return lines;
}

std::string SelectionParameters(int selectionKind, std::string_view dataVersionMajor) {
    std::string version;
    // CR and LF are removed from the version so it cannot start a new parameter line.
    for (char c : dataVersionMajor) {
        if (c != '\r' && c != '\n')
            version += c;
    }
    std::string text = "SyoriType=3\rJyokenSet=1\r";
    // Kind 2 asks for DataType 2. Any other non-zero kind asks for -13, which MatchesType reads as
    // types 1 or 3. Kind 0 adds no type lines. SelectionParameters(1, "5") gives
    // "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=5".
    if (selectionKind != 0) {
        text += selectionKind == 2 ? "DataType=2\r" : "DataType=-13\r";
        text += "CodeType=0\r";
    }
    text += "DataVerMajor=" + version;
    return text;
}

bool SplitParameterLine(const std::string& line, std::string& key, std::string& value) {
    // The split is at the first '=', so a value may itself contain '='. A line without '=' is
    // skipped by the caller.
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
        return false;
    }
    key = line.substr(0, eq);
    value = line.substr(eq + 1);
    return true;
}

TDataKensakuRec CallerConditions(const std::vector<std::string>& lines) {
    TDataKensakuRec cond;
    std::string key, value;
    // Keys not listed, such as SyoriType and JyokenSet, are ignored. A later version key overrides
    // an earlier one together with its rule.
    for (const std::string& line : lines) {
        if (!SplitParameterLine(line, key, value)) {
            continue;
        }
        if (key == "DataType") {
            cond.DataType = util::ToIntDef(value, 0);
        } else if (key == "CodeType") {
            cond.CodeType = util::ToIntDef(value, 0);
        } else if (key == "DataVer") {
            cond.DataVer = value;
            cond.VerRule = 0;
        } else if (key == "DataVerMajor") {
            // Only the major part is kept: "3.2" gives "3" under rule 1.
            cond.DataVer = value.substr(0, value.find('.'));
            cond.VerRule = 1;
        } else if (key == "DataVerMore") {
            cond.DataVer = value;
            cond.VerRule = 2;
        }
    }
    return cond;
}

TDataKensakuRec EditionConditions(int selectionKind, std::string_view dataVersionMajor) {
    TDataKensakuRec cond =
        CallerConditions(SplitParameterLines(SelectionParameters(selectionKind, dataVersionMajor)));
    // JyokenUse is set to 1 after parsing, since no parameter line sets it.
    cond.JyokenUse = 1;
    return cond;
}

// The shown rows are listed by their index in rows, in order.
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
    // Database driver errors go through ReportDatabaseError with the place. Any other exception
    // shows the message with what() as its detail.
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
        // A missing record is inserted with default values for this OpCode and ListType, so the
        // later updates, which only update, find a row.
        if (!row) {
            row = data::SearchConditionRow{};
            row->OpCode = opCode;
            row->ListType = listType;
            data::InsertSearchConditions(dm.IBTransactionDEF(), *row);
        }
        own.Commit();
        // out is reset first, so any field not stored in the record takes its default value. On a
        // thrown error out is left as it was.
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
        // All stored condition and sort fields are written from rec, matched by OpCode and
        // ListType.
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
        // Only the sort column and direction are written; the other stored conditions stay.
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
    // The catalogue columns depend on the system database version and are passed on every
    // catalogue read and write.
    place_.Columns = data::CatalogueColumnsFor(DM().System().SystemDbVersion());
}

bool TDataSentakuListCtl::Report(const std::exception& e, std::string_view operation,
                                 std::string_view message) {
    // The place is prefixed with the class name. Report always returns false, so the methods can
    // return its result.
    ReportError(e, "TDataSentakuListCtl." + std::string(operation), message);
    return false;
}

void TDataSentakuListCtl::SetDataPlace(int place) {
    // Stand-alone mode, or a place of zero or less, uses the base list table with place 0.
    // Otherwise the extended table is filtered by the place number.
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
    // Both lists are cleared first, so a failed read leaves them empty rather than stale.
    parents_.clear();
    children_.clear();
    const auto& app = platform::AppSettings();
    data::TDM& dm = DM();
    data::CatalogueListQuery q;
    q.Place = place_;
    q.GroupId = app.OperatorBase;
    // A RowFilter outside 0..2 reads as 0.
    q.RowFilter =
        static_cast<data::CatalogueRowFilter>(RowFilter >= 0 && RowFilter <= 2 ? RowFilter : 0);
    q.Nendo = NendoFilter;
    q.Shougou = ShougouFilter;
    q.SortKind = sortKind;
    q.Descending = descending;
    q.CustomOrder = customOrder;
    // Taken free slots are left out only in stand-alone mode with share filter 1.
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
            // emplace keeps the first index for a repeated Rec, so children attach to the first
            // parent row with that number.
            firstOfRec.emplace(rec.Rec, parents_.size());
            parents_.push_back(std::move(rec));
        }
        const std::vector<data::CatalogueRow> childRows =
            data::ReadChildCatalogueRows(dm.IBTransactionDEF(), app.OperatorBase, place_.Columns);
        children_.reserve(childRows.size());
        for (const data::CatalogueRow& row : childRows) {
            // Every child row is kept in children_. A copy is attached to its parent only when
            // that parent was read, and ChildCount follows the attached count.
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
    // A path is first mapped to its catalogue path: an unregistered working path gives its slot's
    // path. GetLocalPathToData runs its own transaction before this one.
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
            // The parent table is searched first, then the child table.
            row = data::ReadCatalogueRowByPath(dm.IBTransactionDEF(), place_, app.OperatorBase,
                                               catalogPath);
            if (!row) {
                row = data::ReadChildCatalogueRowByPath(dm.IBTransactionDEF(), app.OperatorBase,
                                                        catalogPath, place_.Columns);
            }
        }
        own.Commit();
        // Not found: false, with rec unchanged.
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
        // A row written as a free slot also loses its child rows, in the same transaction.
        if (catalogue_detail::IsFreeSlotRow(rec)) {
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
        // The published slot count DataListCnt is passed with the path.
        data::DeleteCatalogueSlotsAbove(dm.IBTransactionDEF(), place_, pasName,
                                        platform::Published().DataListCnt);
        own.Commit();
        return true;
    } catch (const std::exception& e) {
        return Report(e, "DeleteDataListRecord", "データリストの削除に失敗しました。");
    }
}

void TDataSentakuListCtl::RenumberAddedSlots() {
    // Networked mode only. Unlike the other methods, nothing is caught here, so a database
    // exception reaches the caller.
    if (Busy || PlaceKind == platform::kPlaceLocal) {
        return;
    }
    data::TDM& dm = DM();
    const int count = platform::Published().DataListCnt;
    data::TOwnTransaction own(dm.IBTransactionDEF());
    const std::vector<int> recs =
        data::ReadCatalogueRecsAbove(dm.IBTransactionDEF(), place_, count);
    // Recs above the slot count are renumbered one after another from count + 1, in the order they
    // are read. With count 10 and Recs 11, 13, 14, Rec 13 becomes 12 and Rec 14 becomes 13.
    int next = count + 1;
    for (const int rec : recs) {
        if (rec != next) {
            data::RenumberCatalogueRow(dm.IBTransactionDEF(), place_, rec, next);
        }
        ++next;
    }
    own.Commit();
}

// Returns the highest Rec for this place and group, or -1 when busy or on an error.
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
        // A failed check reads as not registered.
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
        // A failed check returns false, the same as a catalogue that is not empty.
        return Report(e, "IsCatalogueEmpty", "データリストの取得に失敗しました。");
    }
}

}  // namespace ruvato::datasel
