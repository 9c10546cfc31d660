/*
 * Maps dataset catalogue rows to list records and back, works out each row's working folder,
 * builds edition labels from fixed entries and the registry, and reads and writes the information
 * of one dataset. TDataInformation takes that information from one of three sources: the ini file
 * beside the database in stand-alone mode, the catalogue's lock row in server modes, or the
 * dataset database itself through DM() connections. The ini writers act only in stand-alone mode,
 * and each loads the whole file, edits it and saves it. Methods that connect a dataset with
 * fnAccDatConnected release it with AccDatDisconnect before they return. Database errors are
 * reported through data::ReportDatabaseError and become a false result or no lock row rather than
 * being passed on.
 */
#include "catalogue/acc_classes.h"

#include <cstdio>
#include <filesystem>
#include <tuple>

#include "catalogue_internal.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/fb/fb.h"
#include "data/operator_settings.h"
#include "data/reg_value.h"
#include "platform/app_settings.h"
#include "platform/folder_ops.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/registry.h"
#include "util/ascii.h"
#include "util/era.h"
#include "util/ini_file.h"
#include "util/sjis.h"
#include "util/text.h"
#include "util/version.h"

namespace ruvato::datasel {

namespace fs = std::filesystem;
using data::DM;

namespace catalogue_detail {

// Drops every trailing '/' but keeps a lone "/": "a/b//" gives "a/b", and "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Shows a warning box with only an OK button; the answer is not read.
void Warn(std::string_view text) {
    platform::Messages().Show(platform::MsgKind::Warning, text, platform::MsgButtons::Ok);
}

}  // namespace catalogue_detail

using catalogue_detail::Warn;
using catalogue_detail::WithoutTrailingSlash;

namespace {

// Takes the text after the last '/' once trailing slashes are gone: "x/y/" gives "y", and a path
// with no '/' comes back whole.
std::string LastComponent(const std::string& path) {
    const std::string p = WithoutTrailingSlash(path);
    const auto pos = p.rfind('/');
    return pos == std::string::npos ? p : p.substr(pos + 1);
}

// "%.4d" pads the slot number to at least four digits, so rec 7 gives SystemDataFolder + "/0007".
// Sixteen bytes hold any int.
std::string SlotFolder(int rec) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4d", rec);
    return platform::AppSettings().SystemDataFolder + "/" + buf;
}

std::string Ymd(util::TDateTime date) {
    return util::FormatDate("yyyy/mm/dd", date);
}

// A missing key gives `missing`; a value that is not a number gives 0.
int IniInt(const util::IniFile& ini, std::string_view section, std::string_view key, int missing) {
    if (!ini.ValueExists(section, key)) {
        return missing;
    }
    return ini.ReadInteger(section, key, 0);
}

// The cast keeps only the low eight bits, so 300 becomes 44. Callers rely on their values already
// fitting in 0..255.
std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value);
}

}  // namespace

std::string KikanText(util::TDateTime kishu, util::TDateTime kimatu) {
    return util::FormatPeriod(kishu, kimatu);
}

// With netDrive 1, gassan 10, rec 12 and pasName "//srv/ds/", the result is SystemDataFolder +
// "/0012/ds". With gassan 0 it is SystemDataFolder + "/0012". With any netDrive other than 1 it is
// "//srv/ds".
std::string WorkingPath(const std::string& pasName, int rec, int gassan, int netDrive) {
    if (netDrive != 1) {
        return WithoutTrailingSlash(pasName);
    }
    if (IsParentGassan(gassan)) {
        return SlotFolder(rec);
    }
    return SlotFolder(rec) + "/" + LastComponent(pasName);
}

TDataListRec MakeDataListRec(const data::CatalogueRow& row) {
    TDataListRec r;
    r.Rec = row.Rec;
    r.RowNo = row.RowNo;
    r.GroupId = row.GroupId;
    r.DataCode = row.DataCode;
    r.EntText = row.EntText;
    r.Shougou = row.Shougou;
    r.Nendo = row.Nendo;
    r.Kishu = row.Kishu;
    r.Kimatu = row.Kimatu;
    r.KikanText = KikanText(row.Kishu, row.Kimatu);
    r.PasName = row.PasName;
    r.LocalPath = WorkingPath(row.PasName, row.Rec, row.Gassan, row.NetDrive);
    r.NetDrive = row.NetDrive;
    // The flag is cleared when the computed working folder is the same as PASNAME, so a record
    // keeps NetDrive 1 only when its working copy is a separate folder.
    if (r.NetDrive == 1 && r.LocalPath == WithoutTrailingSlash(row.PasName)) {
        r.NetDrive = 0;
    }
    r.DataType = row.DataType;
    r.CodeType = row.CodeType;
    r.DataLock = row.DataLock;
    r.KyoyuLock = row.KyoyuLock;
    r.Tantou = row.Tantou;
    r.VerMajor = row.VerMajor;
    r.VerMinor1 = row.VerMinor1;
    r.VerMinor2 = row.VerMinor2;
    r.VerText = row.VerText;
    r.UpdateLock = row.UpdateLock;
    r.Gassan = Byte(row.Gassan);
    r.DispName = row.EntText;
    r.DataStatus = Byte(row.DataStatus);
    r.Yobi1 = row.Yobi1;
    r.Yobi2 = row.Yobi2;
    r.Yobi3 = row.Yobi3;
    r.Cloud = Byte(row.Cloud);
    r.ReadOnly = row.ReadOnly;
    return r;
}

// KikanText, LocalPath, DispName, Marked and Note are derived or dialog-only, so they are not
// written back. NetDrive goes back as the record holds it, which may be the cleared value.
data::CatalogueRow ToCatalogueRow(const TDataListRec& r) {
    data::CatalogueRow row;
    row.Rec = r.Rec;
    row.RowNo = r.RowNo;
    row.GroupId = r.GroupId;
    row.EntText = r.EntText;
    row.Shougou = r.Shougou;
    row.PasName = r.PasName;
    row.NetDrive = r.NetDrive;
    row.DataType = r.DataType;
    row.CodeType = r.CodeType;
    row.Nendo = r.Nendo;
    row.Kishu = r.Kishu;
    row.Kimatu = r.Kimatu;
    row.DataLock = r.DataLock;
    row.KyoyuLock = r.KyoyuLock;
    row.Tantou = r.Tantou;
    row.VerMajor = r.VerMajor;
    row.VerMinor1 = r.VerMinor1;
    row.VerMinor2 = r.VerMinor2;
    row.VerText = r.VerText;
    row.UpdateLock = r.UpdateLock;
    row.Gassan = r.Gassan;
    row.DataCode = r.DataCode;
    row.DataStatus = r.DataStatus;
    row.Yobi1 = r.Yobi1;
    row.Yobi2 = r.Yobi2;
    row.Yobi3 = r.Yobi3;
    row.Cloud = r.Cloud;
    row.ReadOnly = r.ReadOnly;
    return row;
}

data::CatalogueTable CatalogueTableForPath(const std::string& path) {
    // Upper-casing makes the test ignore case: "c:/x/Data/a" picks DataList, while "c:/work/a"
    // picks DataListEx.
    return util::AsciiUpper(path).find("/DATA/") == std::string::npos
               ? data::CatalogueTable::DataListEx
               : data::CatalogueTable::DataList;
}

std::string CutDisplayName(const std::string& name) {
    // Names of at most 40 CP932 bytes are only trimmed; longer names are cut to 40 bytes first.
    if (util::Cp932Length(name) <= 40) {
        return util::TrimWide(name);
    }
    return util::TrimWide(util::FixedWidthLeft(name, 40));
}

// --- edition labels

TSeihinVersionList::TSeihinVersionList(std::string_view productWord, int programMajor,
                                       const platform::Registry& registry) {
    // Entries are searched in the order they are pushed, so these fixed entries, and then the
    // AnyMinor ones, win over any registry entry with the same major.
    entries_.push_back({1, 0, "09版"});
    entries_.push_back({2, 0, "10版"});
    entries_.push_back({3, 0, "11版"});
    // With programMajor 16 this adds majors 4 to 16, each labelled with major+8: major 5 gives
    // "13版".
    for (int major = 4; major <= programMajor; ++major) {
        entries_.push_back({major, 0, std::to_string(major + 8) + "版", true});
    }
    static constexpr std::string_view kKey = "\\SOFTWARE\\QORVEX";
    // An empty product word would match every subkey in the find below, so the registry is skipped
    // altogether.
    if (productWord.empty()) {
        return;
    }
    for (const std::string& sub : registry.SubkeyNames(kKey)) {
        if (sub.find(productWord) == std::string::npos) {
            continue;
        }
        const std::string key = std::string(kKey) + "\\" + sub;
        const auto version = registry.ReadString(key, "Version");
        if (!version) {
            continue;
        }
        std::vector<std::string> parts;
        std::size_t start = 0;
        while (true) {
            const auto dot = version->find('.', start);
            // When no dot is left, the npos length takes the rest of the string; "12.3.4" splits
            // into "12", "3" and "4".
            parts.push_back(version->substr(start, dot == std::string::npos ? dot : dot - start));
            if (dot == std::string::npos) {
                break;
            }
            start = dot + 1;
        }
        if (parts.size() != 3) {
            continue;
        }
        // A part that is not a number counts as 0, and a subkey without "Type" gets an empty
        // label.
        entries_.push_back({util::ToIntDef(parts[0], 0), util::ToIntDef(parts[1], 0),
                            registry.ReadString(key, "Type").value_or("")});
    }
}

TSeihinVersionList::TSeihinVersionList(std::string_view productWord, int programMajor)
    : TSeihinVersionList(productWord, programMajor, platform::Registry::LocalMachine()) {}

std::string TSeihinVersionList::Label(int major, int minor) const {
    // Checked before the entries, so major 0 with minor 1 gives "評価版" even if an entry for 0.1
    // exists.
    if (major == 0 && minor > 0) {
        return "評価版";
    }
    for (const Entry& e : entries_) {
        if (e.Major == major && (e.Minor == minor || e.AnyMinor)) {
            return e.Label;
        }
    }
    // Fallback when nothing matches: major 17 with minor 2 gives "17.2".
    return std::to_string(major) + "." + std::to_string(minor);
}

// --- TDataInformation

TDataInformation::TDataInformation()
    : PlaceKind(platform::AppSettings().PlaceKind),
      versions_(kSeihinProductWord, kProgramMajorVersion) {}

std::string TDataInformation::DbPath(const std::string& folder) {
    return WithoutTrailingSlash(folder) + "/" + data::DatasetDbFileName();
}

std::string TDataInformation::IniPath(const std::string& folder) {
    // Same folder and stem as the database file, with only the extension swapped for ".ini".
    return fs::path(DbPath(folder)).replace_extension(".ini").string();
}

void TDataInformation::ReadIniInto(const std::string& path, TDataInformationRec& r) const {
    const util::IniFile ini(IniPath(path));
    const std::string_view s = kSectionDataSts;
    // A missing STATUS or SHARE_STATUS counts as free. Every other missing number counts as 0, and
    // a missing string as empty.
    r.Status = Byte(IniInt(ini, s, "STATUS", kStatusFree));
    r.OpCode = IniInt(ini, s, "OPCODE", 0);
    r.OpName = ini.ReadString(s, "OPERATOR");
    r.ShareStatus = Byte(IniInt(ini, s, "SHARE_STATUS", kStatusFree));
    r.ShareOpCode = IniInt(ini, s, "SHARE_OPCODE", 0);
    r.ShareOpName = ini.ReadString(s, "SHARE_OPERATOR");
    r.UpdateLock = IniInt(ini, s, "UPDATE_LOCK", 0);
    r.ReadOnly = IniInt(ini, s, "READ_ONLY", 0);
    const std::string_view d = kSectionDataInfo;
    r.DataListName = ini.ReadString(d, "DATALISTNAME");
    r.Code = ini.ReadString(d, "CODE");
    r.DataKbn = IniInt(ini, d, "DATAKBN", 0);
    r.CodeKbn = IniInt(ini, d, "CODEKBN", 0);
    r.Shougou = ini.ReadString(d, "SHOUGOU");
    r.Kana = ini.ReadString(d, "KANA");
    r.Nendo = IniInt(ini, d, "NENDO", 0);
    r.Kishu = ini.ReadString(d, "KISHU");
    r.Kimatu = ini.ReadString(d, "KIMATU");
    r.Tanto = IniInt(ini, d, "TANTO", 0);
    r.Siten = IniInt(ini, d, "SITEN", 0);
    r.SitenCnt = IniInt(ini, d, "SITENCNT", 0);
    r.Bumon = IniInt(ini, d, "BUMON", 0);
    r.BumonCnt = IniInt(ini, d, "BUMONCNT", 0);
    r.Siwake = IniInt(ini, d, "SIWAKE", 0);
    r.TotalSiwake = IniInt(ini, d, "TOTALSIWAKE", 0);
    // VERSION1 holds "major.minor.release", as WriteIniFile joins it.
    const util::TVersionRec v = util::SplitVersion(ini.ReadString(d, "VERSION1"));
    r.VerMajor = v.major;
    r.VerMinor1 = v.minor;
    r.VerMinor2 = v.release;
    r.VerText = ini.ReadString(d, "VERSION2");
    r.GassanKbn = Byte(IniInt(ini, d, "GASSANKBN", 0));
    r.UseMyNumber = IniInt(ini, d, "USEMYNUMBER", 0);
    r.CloudShare = Byte(IniInt(ini, d, "CLOUD_SHARE", 0));
    // A file without a list name shows the company name instead.
    if (r.DataListName.empty()) {
        r.DataListName = r.Shougou;
    }
}

void TDataInformation::FillFromLock(const data::CatalogueLockRow& lock,
                                    TDataInformationRec& r) const {
    const auto& app = platform::AppSettings();
    const data::CatalogueRow& row = lock.Row;
    r.Status = kStatusLocked;
    // The lock row's operator code is made global by adding OperatorBase times 10000: base 3 and
    // code 12 give 30012.
    r.OpCode = lock.OpCode + app.OperatorBase * 10000;
    r.OpName = lock.OpName;
    r.DataListName = row.EntText;
    r.Code = row.DataCode;
    r.DataKbn = row.DataType;
    r.CodeKbn = row.CodeType;
    r.Shougou = row.Shougou;
    r.Nendo = row.Nendo;
    r.Kishu = Ymd(row.Kishu);
    r.Kimatu = Ymd(row.Kimatu);
    r.Tanto = row.Tantou;
    r.UpdateLock = row.UpdateLock;
    r.VerMajor = row.VerMajor;
    r.VerMinor1 = row.VerMinor1;
    r.VerMinor2 = row.VerMinor2;
    r.VerText = row.VerText;
    r.CloudShare = Byte(row.Cloud);
    r.ReadOnly = row.ReadOnly;
}

bool TDataInformation::ReadIniFile(const std::string& path, TDataInformationRec& out) {
    return ReadIniFile(platform::AppSettings().HostName, path, out);
}

bool TDataInformation::ReadIniFile(const std::string& server, const std::string& path,
                                   TDataInformationRec& out) {
    // Fields a branch below does not set keep their defaults; an empty path returns this default
    // record.
    out = TDataInformationRec{};
    if (path.empty()) {
        return true;
    }
    // Every branch below returns true, so callers read the outcome from out.Status.
    if (StandAlone()) {
        ReadLocalIniFile(server, path, out);
        return true;
    }
    // Places other than stand-alone, server and shared server get the default record, with status
    // free.
    if (PlaceKind != platform::kPlaceServer && PlaceKind != platform::kPlaceSharedServer) {
        return true;
    }
    const auto& app = platform::AppSettings();
    data::TDM& dm = DM();
    // Noted before connecting so that only a definitions connection opened by this call is closed
    // at the end, and a caller's open connection is left as it was.
    const bool openedHere = !dm.IBDatabaseDEF().Connected();
    std::optional<data::CatalogueLockRow> lock;
    if (dm.fnAccDefConnected(app.HostName, 1)) {
        lock = ReadLockOf(path);
    }
    // A lock row wins over the dataset's own information. Without one, the dataset is opened just
    // long enough to read it, and then AccDatInConnection decides between in use and free.
    if (lock) {
        FillFromLock(*lock, out);
    } else if (dm.fnAccDatConnected(server, path, 0)) {
        GetDataInfoRec(out);
        dm.AccDatDisconnect(path, 0, 0);
        out.Status = dm.AccDatInConnection(1, server, 0, path) ? kStatusInUse : kStatusFree;
    } else {
        out.Status = kStatusUnknown;
    }
    if (openedHere && dm.IBDatabaseDEF().Connected()) {
        try {
            dm.IBDatabaseDEF().Close();
        } catch (const data::fb::Error&) {
            // Closed in any case.
        }
    }
    return true;
}

void TDataInformation::ReadLocalIniFile(const std::string& server, const std::string& path,
                                        TDataInformationRec& out) {
    std::error_code ec;
    // Filesystem errors are kept in ec and count as a missing file, so they are not raised.
    const bool db = fs::is_regular_file(DbPath(path), ec);
    const bool ini = fs::is_regular_file(IniPath(path), ec);
    if (!db && !ini) {
        // With neither file present, out keeps the default record from ReadIniFile.
        return;
    }
    if (db && !ini) {
        // Every path is on a local drive here. A complete file is written from
        // the database, as a marked connection and its release would leave it.
        if (!DM().fnAccDatConnected(server, path, 0)) {
            out.Status = kStatusUnknown;
            return;
        }
        TDataInformationRec fresh;
        const bool read = GetDataInfoRec(fresh);
        DM().AccDatDisconnect(path, 0, 0);
        if (!read) {
            out.Status = kStatusUnknown;
            return;
        }
        fresh.Status = kStatusFree;
        WriteIniFile(path, {}, fresh);
    }
    // Also reached when only the ini file exists; the file is then read as it stands, with no
    // database access.
    ReadIniInto(path, out);
}

std::optional<data::CatalogueLockRow> TDataInformation::ReadLockOf(const std::string& path) {
    const auto& app = platform::AppSettings();
    data::TDM& dm = DM();
    try {
        // Reads in its own transaction on the definitions database and commits before returning.
        data::TOwnTransaction own(dm.IBTransactionDEF());
        data::CataloguePlace place;
        place.Table = CatalogueTableForPath(path);
        // The column set depends on the system database version, so the same query works on older
        // catalogues.
        place.Columns = data::CatalogueColumnsFor(dm.System().SystemDbVersion());
        auto lock = data::ReadCatalogueLock(dm.IBTransactionDEF(), place, app.OperatorBase, path);
        own.Commit();
        return lock;
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TDataInfomation.ReadIniFile",
                                  "ロック情報の取得に失敗しました。", true);
        return std::nullopt;
    }
}

bool TDataInformation::GetDataInfoRec(TDataInformationRec& out) {
    data::TDM& dm = DM();
    static constexpr std::string_view kPlace = "TDataInfomation.GetDataInfoRec";
    static constexpr std::string_view kMessage = "データ情報の取得に失敗しました。";
    bool openedHere = false;
    try {
        // The dataset database is opened here only when it is closed; only then does a failure
        // force it closed again below.
        if (!dm.IBDatabaseDAT().Connected()) {
            dm.IBDatabaseDAT().Open();
            openedHere = true;
        }
        data::DatasetInfoRow row;
        {
            data::TOwnTransaction own(dm.IBTransactionDAT());
            row = data::ReadDatasetInfo(dm.IBTransactionDAT());
            own.Commit();
        }
        TDataInformationRec r;
        r.UpdateLock = row.DataLock;
        r.ReadOnly = row.ReadOnly;
        r.DataListName = row.EntText;
        r.Code = row.Code;
        r.DataKbn = row.DataType;
        r.CodeKbn = row.CodeType;
        r.Shougou = row.Shougou;
        r.Kana = row.Kana;
        r.Nendo = row.Nendo;
        r.Kishu = Ymd(row.Kishu);
        r.Kimatu = Ymd(row.Kimatu);
        r.Tanto = row.Tantou;
        r.Siten = row.Siten;
        r.SitenCnt = row.SitenCnt;
        r.Bumon = row.Bumon;
        r.BumonCnt = row.BumonCnt;
        r.Siwake = row.Siwake;
        r.TotalSiwake = row.TotalSiwake;
        r.VerMajor = row.Version[0];
        r.VerMinor1 = row.Version[1];
        r.VerMinor2 = row.Version[2];
        // The version text is the edition label of major.minor, not text stored in the dataset.
        r.VerText = versions_.Label(r.VerMajor, r.VerMinor1);
        // A missing or unreadable setting counts as 0 here and for UseMyNumber below, and does not
        // fail the whole read.
        try {
            r.GassanKbn = Byte(dm.Settings()
                                   .ReadAccReg("基本設定", "合算データ区分", data::kRegInteger, "0")
                                   .AsInteger());
        } catch (const std::exception&) {
            r.GassanKbn = 0;
        }
        try {
            r.UseMyNumber =
                dm.Settings().ReadAccReg("基本設定", "＃USE", data::kRegInteger, "0").AsInteger();
        } catch (const std::exception&) {
            r.UseMyNumber = 0;
        }
        // The tuple comparison is strictly above 11.0.0: 11.0.1 qualifies, 11.0.0 does not.
        const bool above11 =
            std::make_tuple(r.VerMajor, r.VerMinor1, r.VerMinor2) > std::make_tuple(11, 0, 0);
        r.CloudShare = Byte(CloudShareAvailable && above11 && row.CloudLine > 0 ? 1 : 0);
        // out is assigned only on success; on any failure the caller's record is left as it was.
        out = r;
        return true;
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, kPlace, kMessage, true);
    } catch (const std::exception& e) {
        data::ShowErrorWithDetail(kMessage, e.what());
    }
    if (openedHere) {
        dm.IBDatabaseDAT().ForceClose();
    }
    return false;
}

bool TDataInformation::GetDataInfoFromPath(const std::string& path, TDataInformationRec& out) {
    // Returns false without connecting when the database file is not at the place for this
    // PlaceKind.
    if (!DM().Places().DataFileExists(DbPath(path), PlaceKind)) {
        return false;
    }
    if (!DM().fnAccDatConnected(platform::AppSettings().HostName, path, 0)) {
        return false;
    }
    const bool ok = GetDataInfoRec(out);
    // Released whether or not the read succeeded.
    DM().AccDatDisconnect(path, 0, 0);
    return ok;
}

void TDataInformation::WriteIniFile(const std::string& path, std::string_view section,
                                    const TDataInformationRec& rec) {
    if (path.empty() || !StandAlone()) {
        return;
    }
    // The record is kept in rec_ even if the file fails to load and nothing is written.
    rec_ = rec;
    util::IniFile ini(IniPath(path));
    if (!ini.LoadedOk()) {
        return;
    }
    // A section name other than the two known ones writes nothing, but the file is still saved.
    if (section.empty() || section == kSectionDataSts) {
        const std::string_view s = kSectionDataSts;
        // Each section is erased first, so keys that are not rewritten disappear: with OpCode 0
        // there is no OPCODE and no OPERATOR.
        ini.EraseSection(s);
        ini.WriteInteger(s, "STATUS", rec.Status);
        if (rec.OpCode != 0) {
            ini.WriteInteger(s, "OPCODE", rec.OpCode);
            ini.WriteString(s, "OPERATOR", rec.OpName);
        }
        ini.WriteInteger(s, "SHARE_STATUS", rec.ShareStatus);
        if (rec.ShareOpCode != 0) {
            ini.WriteInteger(s, "SHARE_OPCODE", rec.ShareOpCode);
            ini.WriteString(s, "SHARE_OPERATOR", rec.ShareOpName);
        }
        ini.WriteInteger(s, "UPDATE_LOCK", rec.UpdateLock);
        ini.WriteInteger(s, "READ_ONLY", rec.ReadOnly);
    }
    if (section.empty() || section == kSectionDataInfo) {
        const std::string_view d = kSectionDataInfo;
        ini.EraseSection(d);
        ini.WriteString(d, "DATALISTNAME", rec.DataListName);
        ini.WriteString(d, "CODE", rec.Code);
        ini.WriteInteger(d, "DATAKBN", rec.DataKbn);
        ini.WriteInteger(d, "CODEKBN", rec.CodeKbn);
        ini.WriteString(d, "SHOUGOU", rec.Shougou);
        ini.WriteString(d, "KANA", rec.Kana);
        ini.WriteInteger(d, "NENDO", rec.Nendo);
        ini.WriteString(d, "KISHU", rec.Kishu);
        ini.WriteString(d, "KIMATU", rec.Kimatu);
        ini.WriteInteger(d, "TANTO", rec.Tanto);
        ini.WriteInteger(d, "SITEN", rec.Siten);
        ini.WriteInteger(d, "SITENCNT", rec.SitenCnt);
        ini.WriteInteger(d, "BUMON", rec.Bumon);
        ini.WriteInteger(d, "BUMONCNT", rec.BumonCnt);
        ini.WriteInteger(d, "SIWAKE", rec.Siwake);
        ini.WriteInteger(d, "TOTALSIWAKE", rec.TotalSiwake);
        // Written as "12.0.3" for 12, 0 and 3, the form ReadIniInto splits.
        ini.WriteString(d, "VERSION1",
                        std::to_string(rec.VerMajor) + "." + std::to_string(rec.VerMinor1) + "." +
                            std::to_string(rec.VerMinor2));
        ini.WriteString(d, "VERSION2", rec.VerText);
        ini.WriteInteger(d, "GASSANKBN", rec.GassanKbn);
        ini.WriteInteger(d, "USEMYNUMBER", rec.UseMyNumber);
        ini.WriteInteger(d, "CLOUD_SHARE", rec.CloudShare);
    }
    ini.Save();
}

bool TDataInformation::SetStatusKeys(const std::string& path, std::string_view statusKey,
                                     std::string_view opKey, std::string_view nameKey, int status) {
    if (path.empty() || !StandAlone()) {
        return false;
    }
    util::IniFile ini(IniPath(path));
    if (!ini.LoadedOk()) {
        return false;
    }
    ini.WriteInteger(kSectionDataSts, statusKey, status);
    // Free clears the operator keys. Any other status stamps them with this operator's code and
    // logon name.
    if (status == kStatusFree) {
        ini.DeleteKey(kSectionDataSts, opKey);
        ini.DeleteKey(kSectionDataSts, nameKey);
    } else {
        ini.WriteInteger(kSectionDataSts, opKey, platform::AppSettings().OperatorCode);
        ini.WriteString(kSectionDataSts, nameKey, data::LogonOperator().OperatorName);
    }
    // Save() puts a complete, synced file in place in one rename: a program that
    // polls the file reads the new marks as soon as it returns.
    return ini.Save();
}

void TDataInformation::SetDataStatus(const std::string& path, int status) {
    // The result of SetStatusKeys is dropped, so a failed write goes unnoticed here.
    SetStatusKeys(path, "STATUS", "OPCODE", "OPERATOR", status);
}

void TDataInformation::SetShareStatus(const std::string& path, int status) {
    SetStatusKeys(path, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", status);
}

void TDataInformation::WriteIniValue(const std::string& path, std::string_view section, bool remove,
                                     const std::string& value, std::string_view key) {
    if (path.empty() || !StandAlone()) {
        return;
    }
    util::IniFile ini(IniPath(path));
    if (!ini.LoadedOk()) {
        return;
    }
    // Deleting a key and writing a value both go through a full load and save of the file.
    if (remove) {
        ini.DeleteKey(section, key);
    } else {
        ini.WriteString(section, key, value);
    }
    ini.Save();
}

void TDataInformation::RefreshIniFile(const std::string& path, std::string_view section) {
    if (path.empty() || !StandAlone()) {
        return;
    }
    const std::string& host = platform::AppSettings().HostName;
    // Resetting the status section needs no database: the default record gives status free with no
    // operator keys.
    if (section == kSectionDataSts) {
        WriteIniFile(path, kSectionDataSts, TDataInformationRec{});
        return;
    }
    if (!DM().fnAccDatConnected(host, path, 0)) {
        return;
    }
    TDataInformationRec fresh;
    const bool read = GetDataInfoRec(fresh);
    DM().AccDatDisconnect(path, 0, 0);
    if (!read) {
        return;
    }
    // Without a section the whole file is rewritten as the release of a marked
    // connection leaves it: status free, information from the database.
    WriteIniFile(path, section == kSectionDataInfo ? kSectionDataInfo : std::string_view{}, fresh);
}

bool TDataInformation::UpdateDataInfomation(const std::string& server, const std::string& path,
                                            const TDataInformationRec& rec) {
    data::TDM& dm = DM();
    // No database work happens when the connection fails; only a connection made here is released
    // below.
    if (!dm.fnAccDatConnected(server, path, 0)) {
        return false;
    }
    bool ok = false;
    try {
        data::TOwnTransaction own(dm.IBTransactionDAT());
        std::string name = rec.DataListName;
        // A list name that is blank after trimming keeps the name already stored in the dataset.
        if (util::TrimWide(name).empty()) {
            name = data::ReadDatasetEntText(dm.IBTransactionDAT());
        }
        name = CutDisplayName(name);
        const auto v = data::ReadDatasetVersion(dm.IBTransactionDAT());
        // The read-only flag is written only for datasets of version 12.0.0 or later: 11.9.9 gives
        // false.
        const bool withReadOnly = std::make_tuple(v[0], v[1], v[2]) >= std::make_tuple(12, 0, 0);
        data::UpdateDatasetEntText(dm.IBTransactionDAT(), name, rec.UpdateLock, rec.ReadOnly,
                                   withReadOnly);
        own.Commit();
        ok = true;
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TDM.UpdateDataInfomation", "データ情報の更新に失敗しました。",
                                  true);
    }
    // Released after both a commit and a reported error.
    dm.AccDatDisconnect(path, 0, 0);
    return ok;
}

bool TDataInformation::IsDataPasswordAuth(const std::string& path) {
    data::TDM& dm = DM();
    // Without a database file there is nothing to check, so the answer is true without connecting.
    if (!dm.Places().DataFileExists(DbPath(path), PlaceKind)) {
        return true;
    }
    if (!dm.fnAccDatConnected(platform::AppSettings().HostName, path, 0)) {
        return false;
    }
    bool passed = false;
    try {
        data::TOwnTransaction own(dm.IBTransactionDAT());
        // If the company information cannot be read, passed stays false and no warning is shown.
        if (dm.Company().fnGetAccInfo()) {
            passed = dm.Company().fnCheckDataPassword();
            if (!passed) {
                Warn(
                    "このデータに設定されている「パスワード」と一致しませんでした。\r"
                    "他のデータを選択して下さい。");
            }
        }
        own.Commit();
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TDataInfomation.IsDataPasswordAuth",
                                  "データのパスワード認証に失敗しました。", true);
        passed = false;
    }
    dm.AccDatDisconnect(path, 0, 0);
    return passed;
}

bool TDataInformation::IsDataSiyouKengen(const std::string& path) {
    data::TDM& dm = DM();
    // Both short cuts return true without connecting to the dataset.
    if (!dm.Places().DataFileExists(DbPath(path), PlaceKind) ||
        dm.Dataset().IsUnrestrictedOperator()) {
        return true;
    }
    if (!dm.fnAccDatConnected(platform::AppSettings().HostName, path, 0)) {
        return false;
    }
    bool right = false;
    try {
        data::TOwnTransaction own(dm.IBTransactionDAT());
        // The operator needs a default branch and a grant in the dataset, and a
        // grant for every branch (distinct branch codes are compared, so a
        // duplicated grant cannot stand in for a missing one).
        if (dm.Dataset().fnGetExistsOpeDefSisetu() && dm.Company().fnGetAccInfo()) {
            right = dm.Dataset().fnCheckSitenRights(platform::AppSettings().OperatorCode);
        }
        own.Commit();
        // The warning comes after the commit and also covers a failed lookup of the default branch
        // or the company information.
        if (!right) {
            Warn(
                "このデータを扱う権限がありません、他のデータを選択して下さい。\r"
                "権限を付与するには管理者でログインし、「オペレータ登録」より[選択中のデータを処理"
                "します]にチェックを入れて下さい。");
        }
    } catch (const data::fb::Error& e) {
        data::ReportDatabaseError(e, "TDataInfomation.IsDataSiyouKengen",
                                  "データ使用権限の問い合わせに失敗しました。", true);
        right = false;
    }
    dm.AccDatDisconnect(path, 0, 0);
    return right;
}

}  // namespace ruvato::datasel
