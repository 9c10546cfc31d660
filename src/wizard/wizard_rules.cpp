/*
 * Turns the wizard's window-free decisions into plain strings. The file checks resolve the typed
 * name against the documents folder and return a warning text or nothing. The folder check probes
 * by opening and discarding a replacing file. The summary is assembled from sections chosen by the
 * edition's flags and the export object's fields. Message texts end each line with "\r".
 */
#include "wizard/wizard_rules.h"

#include <filesystem>

#include "export/creation_run.h"
#include "export/dataset_export.h"
#include "export/target_check.h"
#include "platform/replace_file.h"
#include "util/era.h"

namespace ruvato::wizard {

namespace fs = std::filesystem;

std::string SystemDriveText(std::string_view systemDrive) {
    std::string text = "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(";
    text += systemDrive;
    text += ")直下にﾌｧｲﾙは指定できません。\r";
    text += "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
    return text;
}

std::string ResolveFile(const std::string& text, const std::string& documentsFolder) {
    return exportrun::ResolveExportFile(text, documentsFolder).string();
}

namespace {

// Lets "/data" and "/data/" compare equal; an empty text becomes "/".
std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

std::optional<std::string> CheckFilePage(const std::string& text,
                                         const std::string& documentsFolder,
                                         const std::string& systemDrive, int windowsMajor) {
    // A text ending in '/' or with no file part, e.g. "docs/", gets kNoFileText before any
    // resolution is tried.
    if (text.empty() || text.back() == '/' || !fs::path(text).has_filename())
        return std::string(kNoFileText);
    // The root-of-system-drive check runs only for a major version of 6 or more. With drive "/",
    // "/out.xml" has parent "/" and is refused, while "/tmp/out.xml" has parent "/tmp/" and passes
    // on.
    if (windowsMajor >= 6) {
        const fs::path resolved(ResolveFile(text, documentsFolder));
        if (WithTrailingSeparator(resolved.parent_path().string()) ==
            WithTrailingSeparator(systemDrive))
            return SystemDriveText(systemDrive);
    }
    // Otherwise the export run's own check on the resolved file decides, and its answer is
    // returned as it is.
    return exportrun::FilePageWarning(ResolveFile(text, documentsFolder));
}

std::string NoFolderText(std::string_view folder) {
    std::string text = "指定されたﾌｫﾙﾀﾞ(";
    text += folder;
    text += ")が見つかりません。\r";
    text += kAskAnotherFolderText;
    return text;
}

std::string ReadOnlyFolderText(std::string_view folder) {
    std::string text = "ﾌｫﾙﾀﾞ(";
    text += folder;
    text += ")にﾌｧｲﾙを作成できません。\r";
    text += kAskAnotherFolderText;
    return text;
}

std::string OverwriteQuestion(std::string_view file) {
    std::string text = "中間ﾌｧｲﾙ(";
    text += file;
    text += ")は既に存在します。\r上書きしてもよろしいですか？\r";
    return text;
}

std::optional<std::string> CheckFileFolder(const std::string& resolvedFile) {
    const fs::path target(resolvedFile);
    const fs::path folder = target.parent_path();
    const platform::TPathKind kind = platform::PathKind(folder);
    // Missing, Regular and Other are all reported as a folder not found; any other kind goes on to
    // the write probe.
    if (kind == platform::TPathKind::Missing || kind == platform::TPathKind::Regular ||
        kind == platform::TPathKind::Other)
        return NoFolderText(folder.string());
    // Writability is tested by really opening the replacing file the creation run would use. Any
    // EReplaceFileError, whatever its cause, is reported as a folder that cannot take files.
    try {
        // The file the creation run would write, discarded unnamed.
        platform::TReplacingFile probe(target);
        probe.Discard();
    } catch (const platform::EReplaceFileError&) {
        return ReadOnlyFolderText(folder.string());
    }
    return std::nullopt;
}

std::string WithXmlExtension(const std::string& text, const std::string& documentsFolder) {
    const fs::path typed(text);
    // A name without a file part ("dir/") or with any extension ("a.txt") comes back unchanged.
    // "report" becomes "report.xml" unless it resolves to an existing folder.
    if (!typed.has_filename() || typed.has_extension())
        return text;
    if (platform::PathKind(ResolveFile(text, documentsFolder)) == platform::TPathKind::Folder)
        return text;
    return text + ".xml";
}

void TakeDataset(link::TComDataExport& ex, const std::string& folder, const data::TACCINF& company,
                 const TEdition& edition) {
    exportrun::CopyCompanyToExport(company, folder, ex);
    // Rounding is set only for editions with TakesRounding; for the rest RoundingKind keeps
    // whatever it held before.
    if (edition.TakesRounding)
        ex.RoundingKind = company.SDAI_HASUU1;
}

namespace {

using Lines = std::vector<std::string>;

void AddSourceSection(Lines& lines, const link::TComDataExport& ex) {
    lines.emplace_back("【連動元情報】");
    lines.push_back(" 会社名        : " + ex.CompanyName);
    if (ex.FiscalYear > 0)
        lines.push_back(" 会計年度      : " + std::to_string(ex.FiscalYear) + " 期");
    else
        lines.emplace_back(" 会計年度      : - 期");
    lines.push_back(" 会計期間      : " + util::FormatDateKanji("yyyy年m月d日", 1, ex.PeriodStart) +
                    " ～ " + util::FormatDateKanji("yyyy年m月d日", 1, ex.PeriodEnd));
}

void AddIncomeKindSection(Lines& lines, const link::TComDataExport& ex) {
    static constexpr std::string_view kKinds[] = {"営業所得用", "その他所得用", "不動産所得用",
                                                  "農業所得用"};
    lines.emplace_back("");
    lines.emplace_back("【データ区分】");
    // Only kinds 1 to 4 index the table (1 gives 営業所得用, 4 gives 農業所得用); any other value leaves the
    // heading with no line under it.
    if (ex.IncomeKind >= 1 && ex.IncomeKind <= 4)
        lines.push_back(" 所得種類      : " +
                        std::string(kKinds[static_cast<std::size_t>(ex.IncomeKind - 1)]));
}

void AddTaxKindSection(Lines& lines, const link::TComDataExport& ex) {
    lines.emplace_back("");
    lines.emplace_back("【データ区分】");
    // DataKind 2 shows as 個人 and every other value as 法人; any non-zero SimplifiedTax shows as 簡易.
    lines.push_back(std::string(" 法人個人区分  : ") + (ex.DataKind == 2 ? "個人" : "法人"));
    lines.push_back(std::string(" 課税区分      : ") + (ex.SimplifiedTax != 0 ? "簡易" : "原則"));
    // The method lines appear only for prefixes SY31 and SY26. The purchase line is added only
    // under the general rule (SimplifiedTax 0) and repeats the sales method.
    if (ex.BusinessPrefix == "SY31" || ex.BusinessPrefix == "SY26") {
        const char* method = ex.PileUpMethod != 0 ? "積上方式" : "原則方式";
        lines.push_back(std::string(" 売上税額計算  : ") + method);
        if (ex.SimplifiedTax == 0)
            lines.push_back(std::string(" 仕入税額計算  : ") + method);
    }
}

void AddConditionsSection(Lines& lines, const TEdition& edition, const link::TComDataExport& ex,
                          const TSummaryConditions& conditions) {
    lines.emplace_back("");
    lines.emplace_back("【計算条件】");
    std::string period =
        " 計算対象期間  : " + util::FormatDateKanji("yyyy年m月", 1, conditions.StartDate);
    // A one-cell period prints only its start month; otherwise the end month follows with a
    // two-digit year.
    if (!conditions.OneCell)
        period += " ～ " + util::FormatDateKanji("yy年m月", 1, conditions.EndDate);
    lines.push_back(period);
    // The tax-mode line is written only for editions without consumption tax.
    if (!edition.ConsumptionTax)
        lines.emplace_back(ex.TaxMode == 0 ? " 消費税計算区分: 税込み" : " 消費税計算区分: 税抜き");
}

void AddEquityLimits(Lines& lines) {
    lines.emplace_back("");
    lines.emplace_back("【制約事項】");
    lines.emplace_back(
        " １）法人決算書＞個別注記表タブ＞テンプレートで「ルヴァト連動」選択時に限り、");
    lines.emplace_back(" 　　個別注記表の連動を行います。");
}

void AddTaxLimits(Lines& lines, const link::TComDataExport& ex) {
    lines.emplace_back("");
    lines.emplace_back("【制約事項】");
    lines.emplace_back(
        " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。");
    // Simplified taxation stops after item 1. Otherwise SY13 gets only its own item 2, and every
    // other prefix gets the import list, with item 3 added for SY26.
    if (ex.SimplifiedTax != 0)
        return;
    if (ex.BusinessPrefix == "SY13") {
        lines.emplace_back(" ２）付表２の項目⑩、⑪の金額については連動を行いません。");
        return;
    }
    lines.emplace_back(" ２）以下の輸入消費税区分は連動を行いません。");
    lines.emplace_back("       521～523　課税輸入");
    lines.emplace_back("       571～573　課税輸入返還");
    lines.emplace_back("       721～723　課税輸入");
    lines.emplace_back("       771～773　課税輸入返還");
    if (ex.BusinessPrefix == "SY26")
        lines.emplace_back(" ３）付表２の項目⑬の金額については連動を行いません。");
}

}  // namespace

// Sections are appended in a fixed order. The conditions section needs both the Conditions page in
// the edition and a non-null pointer, so a null pointer drops it. The file section is left out
// when called is true.
std::vector<std::string> BuildSummaryLines(const TEdition& edition, const link::TComDataExport& ex,
                                           bool called, const std::string& documentsFolder,
                                           const TSummaryConditions* conditions) {
    Lines lines;
    AddSourceSection(lines, ex);
    if (edition.IncomeChoice)
        AddIncomeKindSection(lines, ex);
    if (edition.ConsumptionTax)
        AddTaxKindSection(lines, ex);
    if (edition.Has(PageId::Conditions) && conditions != nullptr)
        AddConditionsSection(lines, edition, ex, *conditions);
    if (!called) {
        lines.emplace_back("");
        lines.emplace_back("【中間ファイル】");
        // Shown resolved, so a bare name appears with the documents folder in front.
        lines.push_back(" " + ResolveFile(ex.ExportFile, documentsFolder));
    }
    if (edition.EquityStatement)
        AddEquityLimits(lines);
    if (edition.ConsumptionTax)
        AddTaxLimits(lines, ex);
    return lines;
}

std::vector<std::pair<std::string, std::string>> DatasetInfoRows(const data::TACCINF& info) {
    std::vector<std::pair<std::string, std::string>> rows;
    // With an empty code type name, the data type name stands alone without the "／" separator.
    if (!info.CodeTypeName.empty())
        rows.emplace_back("データ区分", info.DataTypeName + "／" + info.CodeTypeName);
    else
        rows.emplace_back("データ区分", info.DataTypeName);
    // DATATYPE 1 and 3 label the name 会社名; any other type labels it データ名.
    rows.emplace_back(info.DATATYPE == 1 || info.DATATYPE == 3 ? "会社名" : "データ名",
                      info.SHOUGOU);
    rows.emplace_back("会計年度", std::to_string(info.NENDO) + "期");
    rows.emplace_back("会計期間", util::FormatPeriod(info.KISHU, info.KIMATU));
    return rows;
}

}  // namespace ruvato::wizard
