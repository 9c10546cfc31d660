#pragma once
// The statements of the logon and of the operator lists on the system database.
// Every function runs in DM().IBTransactionDEF(), starts it only when none is
// active and finishes only what it started; a Firebird error passes to the
// caller (fb::Error) after the own transaction was rolled back.
#include <optional>
#include <string>
#include <vector>

namespace ruvato::data {

// The row of the logon test procedure; NULL columns are empty.
struct TLogonTestRow {
    std::optional<int> Num;
    std::optional<int> LoginCode;
    int JobLevel = 0;
};

// Only NUM 0 with LOGINCODE equal to the code entered is a logon; any other
// answer (no row, -1, -3, unknown codes, another code) is a refusal.
bool IsLogonAccepted(const std::optional<TLogonTestRow>& row, int opCode);

// Runs LOGONUSERTEST. An accepted logon is committed (the procedure's entry in
// LOGONUSERLIST stays); anything else is rolled back so that a refused logon
// leaves nothing behind.
std::optional<TLogonTestRow> LogonUserTest(const std::string& pcName, int groupId, int opCode,
                                           int appVersion, const std::string& password);

// OPNAME, JIMUSHO, OKINIIRI of one operator; nothing when there is no such row.
struct TLogonOperatorRow {
    std::string OpName;
    bool Jimusho = false;
    int Okiniiri = 0;
};
std::optional<TLogonOperatorRow> ReadLogonOperator(int groupId, int opCode);

// MYNUMBER_ADM and SHONIN of one operator (both false without a row). Raises
// on a system database older than these columns.
struct TOperatorFlags {
    bool MyNumberAdmin = false;
    bool Approver = false;
};
TOperatorFlags ReadOperatorFlags(int groupId, int opCode);

// The operators of a group that can log on (code 10 and above), by code. No
// password column is read.
struct TUserListRow {
    int GroupId = 0;
    int OpCode = 0;
    std::string OpName;
    int JobLevel = 0;
    std::string LevelName;
    bool Jimusho = false;
    int Okiniiri = 0;
    int Kansa = 0;
    bool MyNumberAdmin = false;  // false where the column does not exist yet
    bool Approver = false;
};
std::vector<TUserListRow> ReadUserList(int groupId);

// The logged-on operators of a group other than `opCode` (the full code), by
// operator code.
struct TLoginUserRow {
    int OperatorCode = 0;
    std::string PcName;
    std::string OpName;
};
std::vector<TLoginUserRow> ReadLoginUserList(int groupId, int opCode);

}  // namespace ruvato::data
