// The look-ups of the open dataset database.
#include "data/dataset_queries.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "data/data_module.h"
#include "data/report_failure.h"
#include "platform/app_settings.h"
#include "util/text.h"

namespace ruvato::data {

namespace {

// Table names come from this fixed list only.
std::string_view SiwakeTableName(TSiwakeTable table) {
    // The two past-journal values map to their own tables; Siwake, and any value not listed, ends
    // at "SIWAKE".
    switch (table) {
        case TSiwakeTable::KakoSiwake1:
            return "KAKOSIWAKE1";
        case TSiwakeTable::KakoSiwake2:
            return "KAKOSIWAKE2";
        case TSiwakeTable::Siwake:
            break;
    }
    return "SIWAKE";
}

constexpr std::string_view kSiwakeCountMessage = "仕訳件数の取得に失敗しました。";

}  // namespace

// The version string is built as "MAJOR.MINOR1.MINOR2", for example 12, 0 and 3 give "12.0.3". It
// stays "0.0.0" when there is no row or the read fails.
void TDatasetQueries::fnGetDataBaseVer(std::string& version) {
    version = "0.0.0";
    static constexpr std::string_view kMessage = "データベースのバージョンの取得に失敗しました。";
    ReportOnFailure("TDM.fnGetDataBaseVer", kMessage, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        if (rs.next()) {
            version = std::to_string(rs.getInt("MAJOR")) + "." +
                      std::to_string(rs.getInt("MINOR1")) + "." +
                      std::to_string(rs.getInt("MINOR2"));
        }
        rs.close();
        own.Commit();
    });
}

// A table is found through its column rows in RDB$RELATION_FIELDS. A read failure answers false,
// the same as "no such table".
bool TDatasetQueries::fnExistence_Table(const std::string& table) {
    static constexpr std::string_view kMessage = "テーブルの存在情報の取得に失敗しました。";
    return ReportOnFailure("TDM.fnExistence_Table", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT Count(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME");
        st.setString("Table_NAME", table);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        const bool exists = rs.next() && rs.getInt("COUNT") > 0;
        rs.close();
        own.Commit();
        return exists;
    });
}

// As for tables, both names are compared exactly as stored, and a failure answers false.
bool TDatasetQueries::fnExistence_Field(const std::string& table, const std::string& field) {
    static constexpr std::string_view kMessage = "テーブル項目の存在情報の取得に失敗しました。";
    return ReportOnFailure("TDM.fnExistence_Field", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT count(*) FROM RDB$RELATION_FIELDS WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND "
            "(RDB$FIELD_NAME=:FIELD_NAME )");
        st.setString("TABLE_NAME", table);
        st.setString("FIELD_NAME", field);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        const bool exists = rs.next() && rs.getInt("COUNT") > 0;
        rs.close();
        own.Commit();
        return exists;
    });
}

// Any one of three things makes the operator unrestricted: the place-wide switch at 1, the
// administrator mark, or job level 9.
bool TDatasetQueries::IsUnrestrictedOperator() const {
    const TOperatorLogon& op = LogonOperator();
    return OperatorSettings().PlaceWideSwitch == 1 || op.AdministratorMark ||
           op.OperatorJobLevel == 9;
}

// An unrestricted operator passes without a query. Otherwise the inner join asks for at least one
// default facility of the logged-on operator that also has a licence row.
bool TDatasetQueries::fnGetExistsOpeDefSisetu() {
    if (IsUnrestrictedOperator()) {
        return true;
    }
    static constexpr std::string_view kMessage =
        "通常使用するデータ（本・支店）の取得に失敗しました。";
    return ReportOnFailure("TDM.fnGetExistsOpeDefSisetu", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD\n"
            "INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE)\n"
            "WHERE OD.OPCODE=:OPCODE");
        st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        const bool found = rs.next();
        rs.close();
        own.Commit();
        return found;
    });
}

// Answers true when branches are not used (SITEN 0). Otherwise it compares the set of every
// non-blank branch code with the set granted to operatorCode through OPLICENSE, so it is true only
// when every branch is granted. For example, all {001, 002} with granted {001} gives false.
bool TDatasetQueries::fnCheckSitenRights(int operatorCode) {
    if (CompanyInfo().SITEN == 0) {
        return true;
    }
    const bool medical = IsMedicalCorporation();
    const std::string columns =
        medical ? "S.SCODE,S.SNAME,S.BUMEX,S.XSTR,S.MB_JIGYOU" : "S.SCODE,S.SNAME,S.BUMEX,S.XSTR";
    // Distinct codes: duplicate grant rows must not hide a branch that is not granted.
    auto readCodes = [&](bool granted) {
        std::string sql = "SELECT " + columns + " FROM SISETUMST S\n";
        if (granted) {
            sql +=
                "INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)\n"
                "WHERE (S.SCODE<>'') AND (O.OPCODE=:OPCODE)\n";
        } else {
            sql += "WHERE (S.SCODE<>'')\n";
        }
        sql += "ORDER BY S.SCODE";
        fb::Statement st = dm_.IBTransactionDAT().Prepare(sql);
        if (granted) {
            st.setInt("OPCODE", operatorCode);
        }
        std::set<std::string> codes;
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        while (rs.next()) {
            const std::string code = util::TrimBlanks(rs.getString("SCODE"));
            if (!code.empty()) {
                codes.insert(code);
            }
        }
        return codes;
    };
    try {
        TOwnTransaction own(dm_.IBTransactionDAT());
        const std::set<std::string> all = readCodes(false);
        // For an unrestricted operator the granted set is the full set, so the comparison is
        // always true. That check looks at the logged-on operator, not at operatorCode.
        const std::set<std::string> granted = IsUnrestrictedOperator() ? all : readCodes(true);
        own.Commit();
        return all == granted;
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, "TSitenList.Execute", "支店リストの取得に失敗しました。", true);
        throw;
    }
}

// Deletes every OPINF row with no failure handling of its own: a Firebird error reaches the
// caller.
void TDatasetQueries::ClearOpInf() {
    TOwnTransaction own(dm_.IBTransactionDAT());
    fb::Statement st = dm_.IBTransactionDAT().Prepare("DELETE FROM OPINF");
    st.execute(dm_.IBTransactionDAT().Handle());
    own.Commit();
}

// Never locked when the date or the audit date is zero, when there is no fix date or the lock is
// off, or for an administrator or job level 9. The casts drop the time of day, so only whole days
// are compared.
bool TDatasetQueries::IsAuditLocked(util::TDateTime date, bool closingEntry) {
    const TACCINF& info = CompanyInfo();
    if (date == 0 || info.KANSA_DATE == 0) {
        return false;
    }
    if (info.KANSA_FIXDATE == 0 || info.KANSA_LOCK == 0) {
        return false;
    }
    const TOperatorLogon& op = LogonOperator();
    if (op.AdministratorMark || op.OperatorJobLevel == 9) {
        return false;
    }
    const auto day = static_cast<long long>(date);
    const auto fix = static_cast<long long>(info.KANSA_FIXDATE);
    // With a fix day of 45000, a closing-inclusive audit locks day 45000 and every day before it.
    // Otherwise day 45000 is locked only for entries that are not closing entries. Day 44999 is
    // locked either way, and 45001 never is.
    if (info.AuditIncludesClosing) {
        return day <= fix;
    }
    return day < fix || (!closingEntry && day == fix);
}

// The row count only sizes the reservation, with a negative count taken as 0. The rows are then
// read in tax-code order within the same owned transaction.
bool TDatasetQueries::fnGetTaxMst(std::vector<TTaxMstRec>& list) {
    list.clear();
    static constexpr std::string_view kMessage = "消費税区分マスタの取得に失敗しました。";
    const bool read = ReportOnFailure("TDM.fnGetTaxMst", kMessage, false, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        {
            fb::Statement count =
                dm_.IBTransactionDAT().Prepare("SELECT COUNT(TAX_CODE) AS RECCNT FROM TAXMST");
            fb::ResultSet rs = count.openCursor(dm_.IBTransactionDAT().Handle());
            if (rs.next()) {
                list.reserve(static_cast<std::size_t>(std::max(0, rs.getInt("RECCNT"))));
                rs.close();
            }
        }
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT TAX_CODE,TAX_REC,TAX_GNAM,TAX_NAME,TAX_HOUSIKI,TAX_UH,TAX_DAC,TAX_NAME2\n"
            "FROM TAXMST\n"
            "ORDER BY TAX_CODE");
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        while (rs.next()) {
            TTaxMstRec rec;
            rec.Code = rs.getTrimmedString("TAX_CODE");
            rec.Rec = rs.getInt("TAX_REC");
            rec.GroupName = rs.getTrimmedString("TAX_GNAM");
            rec.Name = rs.getTrimmedString("TAX_NAME");
            rec.Housiki = rs.getInt("TAX_HOUSIKI");
            rec.Uh = rs.getInt("TAX_UH");
            rec.Dac = rs.getInt("TAX_DAC");
            rec.Name2 = rs.getTrimmedString("TAX_NAME2");
            list.push_back(std::move(rec));
        }
        own.Commit();
        return true;
    });
    // Rows already pushed before a failure are dropped, so a caller never gets a partial list
    // alongside false.
    if (!read) {
        list.clear();
    }
    return read;
}

// Gives the first facility by code. An unrestricted operator gets the first non-blank facility of
// all, and any other operator gets the first of their default facilities. The code is filled only
// when a pointer is given, and false means either nothing was found or the read failed.
bool TDatasetQueries::GetOpeDefSisetu(std::string& facilityName, std::string* facilityCode) {
    facilityName.clear();
    if (facilityCode != nullptr) {
        facilityCode->clear();
    }
    static constexpr std::string_view kMessage =
        "通常使用するデータ（本・支店）の取得に失敗しました。";
    const bool ok = ReportOnFailure("TDM.GetOpeDefSisetu", kMessage, false, [&] {
        const TACCINF& info = CompanyInfo();
        if (info.MedicalMode && info.SITEN == 0) {
            // A medical corporation's dataset always manages its facilities.
            throw std::runtime_error(
                "このデータは医療法人データですが、施設管理がおこなわれていません。\r"
                "データが損傷している可能性があります。");
        }
        // The medical-mode check above runs before the transaction is taken.
        TOwnTransaction own(dm_.IBTransactionDAT());
        const bool unrestricted = IsUnrestrictedOperator();
        fb::Statement st = unrestricted ? dm_.IBTransactionDAT().Prepare(
                                              "SELECT S.SCODE,S.SNAME FROM SISETUMST S\n"
                                              "WHERE (S.SCODE<>'')\n"
                                              "ORDER BY S.SCODE")
                                        : dm_.IBTransactionDAT().Prepare(
                                              "SELECT OD.SCODE,S.SNAME FROM OPDEFSISETU OD\n"
                                              "INNER JOIN SISETUMST S ON (OD.SCODE=S.SCODE)\n"
                                              "WHERE OD.OPCODE=:OPCODE\n"
                                              "ORDER BY OD.SCODE");
        if (!unrestricted) {
            st.setInt("OPCODE", platform::AppSettings().OperatorCode);
        }
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        bool found = false;
        if (rs.next()) {
            found = true;
            facilityName = rs.getTrimmedString("SNAME");
            if (facilityCode != nullptr) {
                *facilityCode = rs.getTrimmedString("SCODE");
            }
            rs.close();
        }
        own.Commit();
        return found;
    });
    if (ok) {
        return true;
    }
    // The outputs are cleared again in case the row was read before a later step, such as the
    // commit, failed.
    facilityName.clear();
    if (facilityCode != nullptr) {
        facilityCode->clear();
    }
    return false;
}

// Counts the journal rows of one table that meet a fixed condition; both the
// table name and the condition come from fixed lists, never from input.
int TDatasetQueries::CountSiwakeRows(TSiwakeTable table, std::string_view condition,
                                     const char* place) {
    // A failure answers 0, which cannot be told apart from an empty table. The statement text is
    // assembled from the table name and the condition.
    return ReportOnFailure(place, kSiwakeCountMessage, 0, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare("SELECT COUNT(*) AS RECCNT FROM " +
                                                          std::string(SiwakeTableName(table)) +
                                                          "\n"
                                                          "WHERE " +
                                                          std::string(condition));
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        int count = 0;
        if (rs.next()) {
            count = rs.getInt("RECCNT");
            rs.close();
        }
        own.Commit();
        return count;
    });
}

int TDatasetQueries::GetYukouSiwakeCount(TSiwakeTable table) {
    return CountSiwakeRows(table, "DELFLG=0", "TDM.GetYukouSiwakeCount");
}

// Counts rows with DELFLG other than 0, which covers both rows replaced by a change and deleted
// rows.
int TDatasetQueries::GetUpDelSiwakeCount(TSiwakeTable table) {
    return CountSiwakeRows(table, "DELFLG<>0", "TDM.GetUpDelSiwakeCount");
}

// Reads the count stored on the facility's SISETUMST row rather than counting SIWAKE. A missing
// row or a failure gives 0.
int TDatasetQueries::GetSiwakeCount(const std::string& facilityCode) {
    return ReportOnFailure("TDM.GetSiwakeCount", kSiwakeCountMessage, 0, [&] {
        TOwnTransaction own(dm_.IBTransactionDAT());
        fb::Statement st = dm_.IBTransactionDAT().Prepare(
            "SELECT SIWAKECOUNT FROM SISETUMST\n"
            "WHERE SCODE=:SCODE");
        // Firebird compares ' ' and '' as equal: a blank code finds the company-wide row.
        st.setString("SCODE", facilityCode.empty() ? std::string(" ") : facilityCode);
        fb::ResultSet rs = st.openCursor(dm_.IBTransactionDAT().Handle());
        int count = 0;
        if (rs.next()) {
            count = rs.getInt("SIWAKECOUNT");
            rs.close();
        }
        own.Commit();
        return count;
    });
}

}  // namespace ruvato::data
