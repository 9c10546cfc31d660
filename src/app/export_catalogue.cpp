/*
 * Implements the catalogue commands, in the order the caller uses them: each argument goes through
 * TakeCatalogueOption, then CheckCatalogueCommand, ReadOperatorPassword, LogOnOperator,
 * ReadCatalogue, then either a print or PlanCatalogueJobs, and finally LogOffOperator.
 * LogOnOperator stores the chosen place kind in platform::AppSettings(), and ReadCatalogue reads
 * that setting back for its list, so the logon must come first. ReadCatalogue marks each named
 * slot as offered or hidden with a reason, and the table, the JSON and the job plan all read those
 * marks.
 */
#include "export_catalogue.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <iostream>
#include <set>
#include <string_view>
#include <utility>

#include "export_password.h"
#include "export_text.h"

#include "catalogue/com_data_sentaku.h"
#include "catalogue/operator_logon.h"
#include "data/company_info.h"
#include "data/data_module.h"
#include "data/dataset_state.h"
#include "platform/app_settings.h"
#include "platform/message_sink.h"
#include "startup/product_ini.h"

namespace ruvato::exportcmd {

namespace fs = std::filesystem;

namespace {

// The prompt that ReadOperatorPassword passes to AskOnTerminal when no password file is given.
constexpr std::string_view kOperatorPasswordPrompt = "ログインのパスワードを入力して下さい。";

// Takes the value of an option (argv[i] is the option) into `slot`.
bool TakeValue(int argc, char** argv, int& i, std::string& slot, std::string& error) {
    const std::string option = argv[i];
    // An empty next argument counts as a missing value. Since an empty value is never stored, a
    // non-empty slot can only mean the option came before. On failure i stays on the option; it
    // moves onto the value only on success.
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = option + " needs a value";
        return false;
    }
    if (!slot.empty()) {
        error = option + " given twice";
        return false;
    }
    slot = argv[++i];
    return true;
}

// A slot of the catalogue that holds no dataset: it has no period.
bool IsFreeSlot(const datasel::TDataListRec& r) {
    // A slot whose period start and end are both zero. ReadCatalogue skips these slots.
    return r.Kishu == 0 && r.Kimatu == 0;
}

// Why the data selection leaves a dataset out, in its note's words; empty when
// it is offered.
std::string HiddenReason(const datasel::TDataSentakuRec& row,
                         const datasel::TDataKensakuRec& cond) {
    // CountHidden gets a one-row list, so its counts show which rules hide this row. The checks
    // below set the priority: a row of another kind that also needs an update reports the kind. If
    // no count is above zero, the result is empty.
    const datasel::THiddenDatasets hidden = datasel::CountHidden({row}, cond);
    if (hidden.OtherKind > 0)
        return "データ区分が異なる";
    if (hidden.NeedsUpdate > 0)
        return "データの更新が必要";
    if (hidden.OtherVersion > 0)
        return "データバージョンが異なる";
    if (hidden.Search > 0)
        return "検索条件に合わない";
    return {};
}

// The data kind as the search dialog names it.
std::string KindText(const datasel::TDataListRec& r) {
    // First an exact match on both DataType and CodeType. Failing that, the first choice with the
    // same non-zero DataType. Failing both, the bare number, e.g. DataType 3 with no choice gives
    // "3".
    for (const datasel::TDataKindChoice& c : datasel::kDataKindChoices) {
        if (c.DataType == r.DataType && c.CodeType == r.CodeType)
            return std::string(c.Text);
    }
    for (const datasel::TDataKindChoice& c : datasel::kDataKindChoices) {
        if (c.DataType == r.DataType && c.DataType != 0)
            return std::string(c.Text);
    }
    return std::to_string(r.DataType);
}

std::string YearText(const datasel::TDataListRec& r) {
    return std::to_string(r.Nendo) + "期";
}

// Columns a text takes on a terminal: half-width katakana and ASCII one, other
// characters two.
std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte sets the step. A stray continuation byte (0x80..0xBF) steps one byte and
        // counts one column. A cut-off sequence at the end moves i past the size, which ends the
        // loop.
        const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // U+FF61..U+FF9F: EF BD A1..EF BE 9F.
        const bool halfKana = len == 3 && c == 0xEF && i + 2 < utf8.size() &&
                              ((static_cast<unsigned char>(utf8[i + 1]) == 0xBD &&
                                static_cast<unsigned char>(utf8[i + 2]) >= 0xA1) ||
                               static_cast<unsigned char>(utf8[i + 1]) == 0xBE);
        // Example: "ｱ" (EF BD B1) counts 1, "ア" (E3 82 A2) counts 2, "A" counts 1, and a 4-byte
        // character counts 2.
        width += len == 1 || halfKana ? 1 : 2;
        i += len;
    }
    return width;
}

constexpr std::size_t kColumns = 9;
using TTableRow = std::array<std::string, kColumns>;

// The cells follow the header order in PrintCatalogueTable. Texts from the catalogue row go
// through Printable, and the link column shows "○" or the hidden reason.
TTableRow TableRow(const TCatalogueDataset& d) {
    const datasel::TDataListRec& r = d.Row;
    return {Printable(r.DataCode),
            Printable(r.DispName),
            KindText(r),
            YearText(r),
            Printable(r.KikanText),
            Printable(r.VerText),
            std::string(data::DataStatusName(r.DataStatus)),
            d.Offered ? std::string("○") : d.Hidden,
            Printable(r.LocalPath)};
}

// A JSON string of UTF-8 text: quotes, backslashes and control characters
// escaped.
std::string JsonString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// A file name that a code can give: not empty, not "." or "..", no separator
// or control character.
bool IsFileNameCode(std::string_view code) {
    // Besides these names, any byte below 0x20, DEL, '/' and '\\' refuse the code, e.g. "../x"
    // fails on '/'. PlanCatalogueJobs joins a passing code as code + ".xml" directly under the
    // output folder.
    if (code.empty() || code == "." || code == "..")
        return false;
    for (const unsigned char c : code) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}

}  // namespace

bool TakeCatalogueOption(int argc, char** argv, int& i, TCatalogueOptions& options, bool& taken,
                         std::string& error) {
    const std::string_view a = argv[i];
    // taken is cleared only for an unknown argument. A value option that fails still reports
    // taken, so the caller stops on the error and does not read the argument as a folder.
    taken = true;
    if (a == "--list") {
        options.list = true;
    } else if (a == "--json") {
        options.json = true;
    } else if (a == "--all") {
        options.all = true;
    } else if (a == "--operator") {
        return TakeValue(argc, argv, i, options.operatorCode, error);
    } else if (a == "--password-file") {
        return TakeValue(argc, argv, i, options.passwordFile, error);
    } else {
        taken = false;
    }
    return true;
}

bool CheckCatalogueCommand(const TCatalogueOptions& options, bool out, bool outDir, bool folders,
                           std::string& error) {
    // Exactly one of --list and --all, so giving both or neither fails here. The rules run in
    // order and only the first failure's message is given, e.g. a lone --json gets this message,
    // not the --json one.
    if (options.list == options.all) {
        error = "give either --list or --all --out-dir DIR with --operator CODE";
        return false;
    }
    if (options.json && !options.list) {
        error = "--json goes with --list";
        return false;
    }
    if (options.list && (out || outDir)) {
        error = "--list writes no file: leave out --out and --out-dir";
        return false;
    }
    if (options.all && (out || !outDir)) {
        error = "--all needs --out-dir DIR (and no --out)";
        return false;
    }
    if (folders) {
        error = "--list and --all take no dataset folder";
        return false;
    }
    if (options.operatorCode.empty()) {
        error = "--list and --all need --operator CODE";
        return false;
    }
    return true;
}

bool ReadOperatorPassword(const TCatalogueOptions& options, std::string& password,
                          std::string& error) {
    // A password file takes precedence and the terminal is never asked then. A read failure keeps
    // ReadPasswordFile's reason after the file name.
    if (!options.passwordFile.empty()) {
        if (ReadPasswordFile(options.passwordFile, password, error))
            return true;
        error = "cannot read the password file " + Printable(options.passwordFile) + ": " + error;
        return false;
    }
    if (::isatty(STDIN_FILENO) != 1) {
        error = "--operator needs --password-file FILE when standard input is not a terminal";
        return false;
    }
    std::optional<std::string> entry = AskOnTerminal(kOperatorPasswordPrompt);
    if (!entry) {
        error = "no password entered";
        return false;
    }
    // The swap moves the entry into `password` and leaves the old contents of `password` in the
    // entry, which is then wiped.
    password.swap(*entry);
    data::WipeSecret(*entry);
    return true;
}

bool LogOnOperator(const std::string& code, std::string& password) {
    // The destructor wipes the password on every way out of this function: success, the early
    // false after a settings failure, and any exception.
    struct TWipe {
        std::string& secret;
        ~TWipe() { data::WipeSecret(secret); }
    } wipe{password};
    int placeKind = 0;
    // A non-zero last place kind chooses the server; any exception while reading it falls back to
    // local.
    try {
        placeKind =
            startup::ReadLastPlaceKind() != 0 ? platform::kPlaceServer : platform::kPlaceLocal;
    } catch (const std::exception&) {
        placeKind = platform::kPlaceLocal;
    }
    // Stored before the settings load; ReadCatalogue later reads this value for its list.
    platform::AppSettings().PlaceKind = static_cast<std::uint8_t>(placeKind);
    if (!startup::LoadChosenPlaceSettings(placeKind)) {
        platform::Messages().Show(platform::MsgKind::Error, datasel::kMsgIniReadFailed,
                                  platform::MsgButtons::Ok);
        return false;
    }
    return datasel::LogOnOperator(code, password).outcome == datasel::TLogonOutcome::LoggedOn;
}

void LogOffOperator() {
    // Nothing is released when no operator code is recorded or the data module is gone.
    if (platform::AppSettings().OperatorCode == 0 || !data::DataModuleExists())
        return;
    datasel::ReleaseOperatorLogon();
}

std::optional<std::vector<TCatalogueDataset>> ReadCatalogue(int selectionKind,
                                                            const std::string& dataVersionMajor) {
    datasel::TDataSentakuListCtl list;
    list.PlaceKind = platform::AppSettings().PlaceKind;
    // A failed Execute yields nullopt.
    if (!list.Execute(0, datasel::SortKindOfColumn(datasel::kSortColNo), "", false))
        return std::nullopt;
    const datasel::TDataKensakuRec cond =
        datasel::EditionConditions(selectionKind, dataVersionMajor);
    // FilterRows returns indexes into Parents(), and the set turns them into per-row flags. Free
    // slots are skipped below, but i still counts them, so indexes stay aligned, e.g. offered {0,
    // 2} marks rows 0 and 2.
    const datasel::TDataSentakuRecDispArray offered = datasel::FilterRows(list.Parents(), cond);
    const std::set<int> shown(offered.begin(), offered.end());
    std::vector<TCatalogueDataset> datasets;
    for (std::size_t i = 0; i < list.Parents().size(); ++i) {
        const datasel::TDataSentakuRec& row = list.Parents()[i];
        if (IsFreeSlot(row))
            continue;
        TCatalogueDataset d;
        d.Row = row;
        d.Offered = shown.count(static_cast<int>(i)) != 0;
        if (!d.Offered)
            d.Hidden = HiddenReason(row, cond);
        datasets.push_back(std::move(d));
    }
    return datasets;
}

void PrintCatalogueTable(const std::vector<TCatalogueDataset>& datasets, std::ostream& out) {
    const TTableRow head{"コード",     "データ名", "データ区分", "年度",          "会計期間",
                         "バージョン", "状態",     "連動",       "データフォルダ"};
    std::vector<TTableRow> rows{head};
    for (const TCatalogueDataset& d : datasets)
        rows.push_back(TableRow(d));
    // Each column is as wide as its widest cell, header included. Every cell but the last gets its
    // shortfall plus two spaces, e.g. width 6 and cell "1001" (4) give 4 spaces.
    std::array<std::size_t, kColumns> widths{};
    for (const TTableRow& row : rows) {
        for (std::size_t c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    for (const TTableRow& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            line += row[c];
            if (c + 1 < kColumns)
                line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        out << line << "\n";
    }
}

void PrintCatalogueJson(const std::vector<TCatalogueDataset>& datasets, std::ostream& out) {
    out << "[";
    // The first object follows "[\n" and later ones ",\n". An empty list prints "[]\n".
    const char* separator = "\n";
    for (const TCatalogueDataset& d : datasets) {
        const datasel::TDataListRec& r = d.Row;
        out << separator << "  {\"code\": " << JsonString(r.DataCode)
            << ", \"name\": " << JsonString(r.DispName) << ", \"kind\": " << JsonString(KindText(r))
            << ", \"data_type\": " << r.DataType << ", \"code_type\": " << r.CodeType
            << ", \"year\": " << r.Nendo << ", \"period\": " << JsonString(r.KikanText)
            << ", \"version\": " << JsonString(r.VerText)
            << ", \"status\": " << JsonString(data::DataStatusName(r.DataStatus))
            << ", \"status_code\": " << static_cast<int>(r.DataStatus)
            << ", \"linked\": " << (d.Offered ? "true" : "false")
            << ", \"not_linked_because\": " << JsonString(d.Hidden)
            << ", \"folder\": " << JsonString(r.LocalPath) << "}";
        separator = ",\n";
    }
    out << (datasets.empty() ? "]\n" : "\n]\n");
}

std::vector<TCatalogueJob> PlanCatalogueJobs(const std::vector<TCatalogueDataset>& datasets,
                                             const fs::path& outDir, bool& refused) {
    std::vector<TCatalogueJob> jobs;
    // Codes are compared byte for byte, and the first offered dataset of a code wins. A code that
    // cannot name a file is refused before insertion, so it never blocks a later valid one.
    // Datasets that are not offered are skipped without a message.
    std::set<std::string> names;
    for (const TCatalogueDataset& d : datasets) {
        if (!d.Offered)
            continue;
        const std::string& code = d.Row.DataCode;
        std::string why;
        if (!IsFileNameCode(code))
            why = "its code cannot name a file";
        else if (!names.insert(code).second)
            why = "another dataset of the code " + Printable(code) + " is written to " +
                  Printable(code) + ".xml";
        if (!why.empty()) {
            std::cerr << "ruvato-export: " << Printable(d.Row.LocalPath) << " (code "
                      << Printable(code) << ") is not exported: " << why << "\n";
            refused = true;
            continue;
        }
        // Both paths are made absolute from the current folder and lexically normalised.
        jobs.push_back({fs::absolute(d.Row.LocalPath).lexically_normal(),
                        fs::absolute(outDir / (code + ".xml")).lexically_normal()});
    }
    return jobs;
}

}  // namespace ruvato::exportcmd
