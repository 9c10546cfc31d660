#pragma once
// The check of a written intermediate file: well-formed, declared Shift_JIS, valid
// against the schema (schema/intermediate-file.xsd, installed beside the programs),
// the byte widths of its names and the numbering of its lines; and what it holds:
// the header's company and period, and per block the number of lines and the totals
// of its amount columns. Read as a stream: a file of a million lines is checked in
// little memory. Used by `ruvato-export --check`, the wizard's preview and the
// tests of every layer that writes a file.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruvato::link {

// The schema's file name beside the programs.
inline constexpr const char* kFileSchemaName = "intermediate-file.xsd";

// The schema beside the running program.
std::string InstalledSchemaPath();

enum class TFileState {
    Valid,          // well-formed, Shift_JIS, valid against the schema and the widths
    Invalid,        // well-formed, but not as the schema or the widths say
    NotWellFormed,  // no XML, or cut off, or a byte that is not of its encoding
    Missing,        // no such file
    Unreadable,     // not a regular file, or not readable
    Empty,          // a file of no bytes
    NoSchema,       // the schema could not be read: nothing was checked
};

struct TFileProblem {
    long Line = 0;  // 0: not tied to a line
    std::string Message;
};

// One block of DATA as the file holds it.
struct TBlockTotals {
    std::string Form;         // "HJK160119"
    std::string LineElement;  // "TEIGAKU_MEISAI_19"
    std::int64_t Lines = 0;
    // Each amount column of the line element in the schema's order, with its total
    // in yen over the block's lines.
    std::vector<std::pair<std::string, std::int64_t>> Amounts;
    // The year's depreciation and (straight-line and declining-balance only) the
    // book value at the end of the year, totalled over the lines.
    std::int64_t Depreciation = 0;
    std::optional<std::int64_t> BookValue;
};

struct TFileCheck {
    TFileState State = TFileState::Missing;
    std::string DeclaredEncoding;  // empty: no declaration
    // The first problems found (at most kMaxProblems), in file order.
    std::vector<TFileProblem> Problems;
    bool MoreProblems = false;
    // Header texts as a receiver reads them (the names' second escape read back).
    std::string Company;
    std::string PeriodFrom;
    std::string PeriodTo;
    std::vector<TBlockTotals> Blocks;  // in file order
};

inline constexpr std::size_t kMaxProblems = 10;

// Checks the file at `path` against the schema at `schemaPath`.
TFileCheck CheckIntermediateFile(const std::string& path, const std::string& schemaPath);

// A text of the file with its names' second escape read back ("&amp;" -> "&").
std::string UnescapeText(std::string_view text);

// The schedule's name for its form ("HJK160119" -> "定額法"); empty for a form
// the file does not have.
std::string_view ScheduleName(std::string_view form);

}  // namespace ruvato::link
