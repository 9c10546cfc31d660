#pragma once
// The logged-on operator's values: what the logon sets (TOperatorLogon) and the
// display and behaviour settings loaded from SYSDEF, SYSREG and SYSTEMINI by
// fnGetSysDef (TOperatorSettings).
#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "data/reg_value.h"

namespace ruvato::data {

// Set by a successful logon; read by the rights checks.
struct TOperatorLogon {
    std::string OperatorName;
    int OperatorJobLevel = 0;        // 9 = administrator level
    int OperatorNo = 0;              // the operator code alone
    bool OfficeOperator = false;     // JIMUSHO = 1
    bool AdministratorMark = false;  // the operator may use every dataset
    bool MyNumberAdmin = false;      // MYNUMBER_ADM = 1
    bool Approver = false;           // SHONIN = 1
};
TOperatorLogon& LogonOperator();

// One SYSDEF row. Integers as stored; texts UTF-8.
struct TSysDefRow {
    std::string DataDir, PrinterName;
    int MFTop = 0, MFLeft = 0, MFWidth = 0, MFHeight = 0, LastMenu = 0;
    std::string FontName;
    int FontSize = 0, FontStyle = 0, FontCharSet = 0, FontHeight = 0;
    int GridResize = 0, ShowHint = 0, GridMaxRow = 0, GridRsiz = 0;
    int ClientColor = 0, ClientColor1 = 0, ClientColor2 = 0, ClientColor3 = 0;
    int ForeColor = 0, BorderColor = 0, ActiveColor = 0, ThruBorderColor = 0;
    int ColHeaderColor = 0, FixedTopColor = 0, RowHeaderColor = 0, FixedLeftColor = 0;
    int TotalColor = 0, NetColor1 = 0, NetColor2 = 0, PLineColor1 = 0, PLineColor2 = 0;
    int PreviewZOOM = 0, PanelColor = 0, PanelBackColor = 0, MenuPrintSw = 0;
    int Shouhyou = 0, HojWait = 0;
    int DicSwitch = 0, DicTekAuto = 0, DicTorAuto = 0, DicUsednt = 0, DicType = 0;
    int DicNum1 = 0, DicNum2 = 0, DicSortType = 0;
    int ColHeaderGradColor1 = 0, ColHeaderGradColor2 = 0;
    int ShowDataSentaku = 0;
    std::string ZenkaiDrive;
    int UserPrint = 0, SwkTotal = 0, SwkLine = 0, KingakuPlus = 0, ZeroPrint = 0;
    int SankakuPlus = 0, TEK_AUTOUP = 0, TOR_AUTOUP = 0;
    int Reserve1 = 0, Reserve2 = 0, Reserve3 = 0, Reserve4 = 0, Reserve5 = 0;
    std::string SSTR;
};

// One SYSTEMINI row.
struct TSysIniRec {
    int REC = 0;
    std::array<int, 5> RESERVE{0, 0, 0, 0, 0};  // RESERVE1 to RESERVE5
    std::string SSTR;
};

// The settings of the logged-on operator.
struct TOperatorSettings {
    TSysDefRow SysDef;
    // Switches of SYSDEF Reserve2 (bits 1, 2) and Reserve4 (bits 1 to 11), as
    // 0/1; index = bit number (index 0 unused). Bits 5 and 6 of Reserve4 are
    // also read together as the three-valued switch below.
    std::array<int, 3> Reserve2Bits{0, 0, 0};
    std::array<int, 12> Reserve4Bits{};
    int Reserve4ThreeWay = 0;  // 1 when bit 5 is set, else 2 when bit 6 is set, else 0

    bool AutoShareData() const { return Reserve4Bits[1] != 0; }
    bool AutoListRefresh() const { return Reserve4Bits[2] != 0; }
    int BranchNumbering() const { return Reserve4Bits[4]; }  // "支店毎連番表示区分"
    bool EraDisplay() const { return Reserve4Bits[10] != 0; }

    // Office details of SYSTEMINI row 10.
    std::string OfficeName, OfficeAddress, OfficeTel;
    std::array<int, 3> OfficeValues{0, 0, 0};
    int PlaceWideSwitch = 0;  // SYSTEMINI row 20 RESERVE1
    int DamageCheck = 1;      // "データ破損チェック区" of the place-wide pseudo operator

    // The operator's SYSREG values read at logon, by name.
    std::map<std::string, TRegValue> Reg;

    // Loaded once fnGetSysDef succeeded.
    bool Loaded = false;
};
TOperatorSettings& OperatorSettings();

// The pseudo operator code of place-wide SYSREG values.
int PlaceWideOperatorCode();

}  // namespace ruvato::data
