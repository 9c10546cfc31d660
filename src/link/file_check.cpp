/*
 * Checks an intermediate XML file in one streaming pass. PathState first rules out a missing,
 * non-regular, unreadable or empty path. The schema is then compiled for validation and also read
 * as a plain document to learn each complex type's value elements and their kinds. An
 * xmlTextReader validates while TWalk follows the elements: parser and validator errors reach
 * TProblems through OnXmlError, and TWalk adds its own problems for line numbering, amounts and
 * name widths while filling the header texts and per-block totals of TFileCheck. The final state
 * puts not-well-formed ahead of invalid ahead of valid.
 */
#include "file_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>
#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

#include "platform/folders.h"
#include "schedule_tables.h"
#include "util/ascii.h"  // AsciiEqualNoCase
#include "util/sjis.h"

namespace ruvato::link {

namespace {

// The Shift_JIS byte width that a name16 value must have exactly and a nameLine value may not
// exceed.
constexpr std::size_t kNameBytes = 16;

// Each schedule by form: its name, and the columns whose totals tell what a
// block holds: the year's depreciation and the book value at the end of the year
// (empty: the block has none).
struct TSummaryColumns {
    std::string_view Form;
    std::string_view Name;
    std::string_view Depreciation;
    std::string_view BookValue;
};
// Looked up by form code in StartBlock and ScheduleName. Each column code is appended with "_" to
// a block's line element name to give the element whose running total is copied to Depreciation or
// BookValue; an empty BookValue code leaves the block's BookValue unset.
constexpr std::array<TSummaryColumns, kBlockCount> kSummaryColumns{{
    {"HJK160119", "定額法", "1400", "1000"},
    {"HJK160219", "定率法", "1400", "1000"},
    {"HJK160419", "リース期間定額法", "2600", ""},
    {"HJK160619", "繰延資産の均等償却", "0600", ""},
    {"HJK160719", "少額減価償却資産", "0700", ""},
    {"HJK160819", "一括償却資産", "0400", ""},
}};

// What the schema says of one value element, as far as the check counts it.
enum class TColumnKind { Other, Amount, Name16, NameLine };

// Only the bare type names listed here match. Any other type name, prefixed or not, is Other and
// is neither totalled nor measured.
TColumnKind KindOfType(std::string_view type) {
    if (type == "yen" || type == "yenShown" || type == "yenShownOrEmpty")
        return TColumnKind::Amount;
    if (type == "name16")
        return TColumnKind::Name16;
    if (type == "nameLine")
        return TColumnKind::NameLine;
    return TColumnKind::Other;
}

// The value elements of each complex type of the schema, in the schema's order.
using TColumns = std::vector<std::pair<std::string, TColumnKind>>;
using TSchemaColumns = std::map<std::string, TColumns, std::less<>>;

// Returns the attribute's text, or an empty string when it is absent; the libxml2 copy is freed
// before returning.
std::string Attribute(xmlNodePtr node, const char* name) {
    xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}

// node->name holds the local name only, so whatever prefix the schema uses for its namespace does
// not matter.
bool IsSchemaElement(xmlNodePtr node, std::string_view localName) {
    return node->type == XML_ELEMENT_NODE && reinterpret_cast<const char*>(node->name) == localName;
}

// Descends through nested elements such as sequence and choice and records each element
// declaration in document order. It does not descend into an element declaration itself, so the
// children of a nested anonymous type are not recorded.
void CollectColumns(xmlNodePtr node, TColumns& columns) {
    for (xmlNodePtr c = node->children; c; c = c->next) {
        if (IsSchemaElement(c, "element")) {
            columns.emplace_back(Attribute(c, "name"), KindOfType(Attribute(c, "type")));
        } else if (c->type == XML_ELEMENT_NODE) {
            CollectColumns(c, columns);
        }
    }
}

// Only top-level complexType definitions are read, keyed by their name attribute. A schema that
// fails to parse yields an empty map, which the caller treats as no schema.
TSchemaColumns ReadSchemaColumns(const std::string& schemaPath) {
    TSchemaColumns out;
    xmlDocPtr doc = xmlReadFile(schemaPath.c_str(), nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return out;
    for (xmlNodePtr c = xmlDocGetRootElement(doc)->children; c; c = c->next) {
        if (IsSchemaElement(c, "complexType"))
            CollectColumns(c, out[Attribute(c, "name")]);
    }
    xmlFreeDoc(doc);
    return out;
}

// The encoding named by the XML declaration at the start of the file; empty when
// there is none.
std::string DeclaredEncodingOf(const std::string& path) {
    // Only the first 256 bytes are read, so a declaration or encoding value beyond them is not
    // found.
    std::ifstream in(path, std::ios::binary);
    std::array<char, 256> head{};
    in.read(head.data(), head.size());
    const std::string_view text(head.data(), static_cast<std::size_t>(in.gcount()));
    // Only a declaration at byte 0 counts: a byte-order mark or leading whitespace means no
    // declaration.
    if (!text.starts_with("<?xml"))
        return {};
    // For <?xml version="1.0" encoding="Shift_JIS"?>, "encoding" is found before "?>", the next
    // quote opens the value, and the matching quote closes it, giving Shift_JIS.
    const std::size_t end = text.find("?>");
    const std::size_t at = text.substr(0, end).find("encoding");
    if (at == std::string_view::npos)
        return {};
    const std::size_t quote = text.find_first_of("\"'", at);
    if (quote == std::string_view::npos || quote >= end)
        return {};
    // The closing quote must be the same character as the opening one.
    const std::size_t close = text.find(text[quote], quote + 1);
    if (close == std::string_view::npos || close >= end)
        return {};
    return std::string(text.substr(quote + 1, close - quote - 1));
}

// The problems and the kind of failure, gathered from the parser's and the
// validator's messages and from the walk over the values.
struct TProblems {
    TFileCheck& Check;
    bool NotWellFormed = false;
    bool Invalid = false;

    // Once kMaxProblems problems are held, a later one only sets MoreProblems. Trailing newlines
    // and spaces, which end libxml2's messages, are stripped.
    void Add(long line, std::string message) {
        if (Check.Problems.size() >= kMaxProblems) {
            Check.MoreProblems = true;
            return;
        }
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        Check.Problems.push_back({line, std::move(message)});
    }
};

// Warnings are dropped. Schema-validity errors mark the file invalid, and errors of any other
// domain mark it not well-formed; either way the message is added with the parser's line.
void OnXmlError(void* context, xmlErrorPtr error) {
    auto& problems = *static_cast<TProblems*>(context);
    if (error->level == XML_ERR_WARNING)
        return;
    if (error->domain == XML_FROM_SCHEMASV) {
        problems.Invalid = true;
    } else {
        problems.NotWellFormed = true;
    }
    problems.Add(error->line, error->message ? error->message : "error");
}

// Drops schema parser messages, so a schema that fails shows only as a null schema.
void IgnoreXmlError(void*, xmlErrorPtr) {}

// The walk over the file's elements: header texts, lines, widths and totals.
class TWalk {
  public:
    TWalk(TFileCheck& check, TProblems& problems, const TSchemaColumns& columns)
        : check_(check), problems_(problems), columns_(columns) {}

    // Dispatches on depth: depth 1 names the section, depth 2 in DATA starts a block, depth 3 in
    // DATA may be a line, and depth 2 in BASIC or depth 4 inside a line opens a value.
    void Element(xmlTextReaderPtr reader);
    // A value's text may arrive in several text, CDATA or whitespace nodes, and they are joined.
    void Text(std::string_view text) {
        if (collecting_)
            text_.append(text);
    }
    // Only the end tag at the open value's depth closes it; end tags of deeper children change
    // nothing.
    void EndElement(xmlTextReaderPtr reader) {
        if (collecting_ && xmlTextReaderDepth(reader) == valueDepth_)
            EndValue(xmlTextReaderGetParserLineNumber(reader));
    }

  private:
    void StartBlock(std::string form);
    void StartLine(xmlTextReaderPtr reader, std::string_view name);
    void StartValue(xmlTextReaderPtr reader, std::string name, int depth);
    void EndValue(long line);
    void Count(long line, std::int64_t& total, std::string_view text);

    TFileCheck& check_;
    TProblems& problems_;
    const TSchemaColumns& columns_;
    std::string section_;  // SYSTEM, BASIC or DATA
    // True from a matching line element's start until the next depth-3 element or the next block.
    bool inLine_ = false;
    bool collecting_ = false;
    // The depth of the open value element, whose end tag closes collection.
    int valueDepth_ = 0;
    std::string value_;
    std::string text_;
    // The schema's columns for the current block's line element; null when the schema has no such
    // type.
    const TColumns* lineColumns_ = nullptr;
    // Each amount column's position in the current block's Amounts.
    std::map<std::string, std::size_t, std::less<>> amountIndex_;
    // The full element names whose running totals are copied to the block; empty when the block
    // has none.
    std::string depreciation_;
    std::string bookValue_;
};

void TWalk::Element(xmlTextReaderPtr reader) {
    const int depth = xmlTextReaderDepth(reader);
    std::string name = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
    if (depth == 1) {
        section_ = name;
    } else if (depth == 2 && section_ == "DATA") {
        StartBlock(std::move(name));
    } else if (depth == 3 && section_ == "DATA" && !check_.Blocks.empty()) {
        StartLine(reader, name);
    } else if ((depth == 2 && section_ == "BASIC") || (depth == 4 && inLine_)) {
        // A header value, or a value of a line.
        StartValue(reader, std::move(name), depth);
    }
}

// Resets the per-block state and appends a new TBlockTotals. LineElement comes from the schedule
// tables when the form code is known; otherwise it stays empty and no line of the block is
// counted. For a form with a book value column, BookValue becomes 0, so it is set even when no
// line adds to it.
void TWalk::StartBlock(std::string form) {
    TBlockTotals block;
    inLine_ = false;
    lineColumns_ = nullptr;
    amountIndex_.clear();
    depreciation_.clear();
    bookValue_.clear();
    for (int b = 1; b <= kBlockCount; ++b) {
        if (FormCode(b) == form)
            block.LineElement = LineNodeName(b, 0);
    }
    for (const TSummaryColumns& s : kSummaryColumns) {
        if (s.Form == form) {
            // For instance, line element TEIGAKU_MEISAI_19 and column 1400 give
            // TEIGAKU_MEISAI_19_1400.
            depreciation_ = block.LineElement + "_" + std::string(s.Depreciation);
            if (!s.BookValue.empty()) {
                bookValue_ = block.LineElement + "_" + std::string(s.BookValue);
                block.BookValue = 0;
            }
        }
    }
    if (const auto it = columns_.find(block.LineElement); it != columns_.end()) {
        lineColumns_ = &it->second;
        // Amount columns are taken in the schema's order, each with a total of 0.
        for (const auto& [column, kind] : it->second) {
            if (kind == TColumnKind::Amount) {
                amountIndex_[column] = block.Amounts.size();
                block.Amounts.emplace_back(column, 0);
            }
        }
    }
    block.Form = std::move(form);
    check_.Blocks.push_back(std::move(block));
}

// A depth-3 element of any other name ends inLine_, so its children are not read as values. Each
// matching line increments Lines, and its line attribute must be exactly that count in decimal:
// the third line must carry "3", so "03", a missing attribute or a skipped number is a problem.
// Counting goes on regardless, so one wrong number does not shift the rest.
void TWalk::StartLine(xmlTextReaderPtr reader, std::string_view name) {
    TBlockTotals& block = check_.Blocks.back();
    inLine_ = !block.LineElement.empty() && name == block.LineElement;
    if (!inLine_)
        return;
    ++block.Lines;
    xmlChar* attr = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>("line"));
    const std::string number = attr ? reinterpret_cast<const char*>(attr) : "";
    xmlFree(attr);
    if (number != std::to_string(block.Lines)) {
        problems_.Invalid = true;
        problems_.Add(xmlTextReaderGetParserLineNumber(reader),
                      "Element '" + block.LineElement + "', attribute 'line': '" + number +
                          "' where the line's number is " + std::to_string(block.Lines));
    }
}

void TWalk::StartValue(xmlTextReaderPtr reader, std::string name, int depth) {
    value_ = std::move(name);
    text_.clear();
    collecting_ = true;
    valueDepth_ = depth;
    // The reader gives an empty element such as <X/> no end-element node, so the value is closed
    // here with empty text.
    if (xmlTextReaderIsEmptyElement(reader) == 1)
        EndValue(xmlTextReaderGetParserLineNumber(reader));
}

// Empty text adds nothing and is no problem. Otherwise the whole text must parse as a decimal
// integer: "1200" adds 1200, while "1,200" stops at the comma and is reported. A sum beyond the
// std::int64_t range is also reported.
void TWalk::Count(long line, std::int64_t& total, std::string_view text) {
    if (text.empty())
        return;
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size() ||
        __builtin_add_overflow(total, v, &total)) {
        problems_.Invalid = true;
        problems_.Add(line, "Element '" + value_ + "': '" + std::string(text) +
                                "' is no amount in whole yen that can be totalled");
    }
}

// In BASIC, three header values are kept: the company name with its second escape read back, and
// the two period texts as they stand. In DATA, an amount column adds to its running total and,
// when it is the depreciation or book value column, copies that total to the block. A name column
// is measured in CP932 bytes after unescaping: name16 must be exactly 16 bytes and nameLine at
// most 16, so eight double-byte characters make 16.
void TWalk::EndValue(long line) {
    collecting_ = false;
    if (section_ == "BASIC") {
        if (value_ == "KOMONSAKINAME")
            check_.Company = UnescapeText(text_);
        else if (value_ == "JIGYOUNENDOFROM")
            check_.PeriodFrom = text_;
        else if (value_ == "JIGYOUNENDOTO")
            check_.PeriodTo = text_;
        return;
    }
    TBlockTotals& block = check_.Blocks.back();
    if (const auto it = amountIndex_.find(value_); it != amountIndex_.end()) {
        std::int64_t total = block.Amounts[it->second].second;
        Count(line, total, text_);
        block.Amounts[it->second].second = total;
        if (value_ == depreciation_)
            block.Depreciation = total;
        if (value_ == bookValue_)
            block.BookValue = total;
        return;
    }
    // With no schema type for the line element there are no columns to measure.
    if (!lineColumns_)
        return;
    for (const auto& [column, kind] : *lineColumns_) {
        if (column != value_ || (kind != TColumnKind::Name16 && kind != TColumnKind::NameLine))
            continue;
        const std::size_t bytes = util::Cp932Length(UnescapeText(text_));
        if (kind == TColumnKind::Name16 ? bytes != kNameBytes : bytes > kNameBytes) {
            problems_.Invalid = true;
            problems_.Add(line, "Element '" + value_ + "': " + std::to_string(bytes) +
                                    " bytes in Shift_JIS where " +
                                    (kind == TColumnKind::Name16 ? "exactly" : "at most") +
                                    " 16 are allowed");
        }
    }
}

// The messages libxml2 gives no structured form (its encoders' errors), gathered
// while the check runs instead of printed on the console.
class TGenericErrors {
  public:
    // Saves the current generic error handler and installs this object's; the destructor restores
    // the saved one. Instances therefore nest as scopes: in CheckIntermediateFile the inner one
    // takes the walk's messages and the outer one restores the previous handler last.
    TGenericErrors() : previous_(xmlGenericError), previousContext_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(this, &TGenericErrors::OnError);
    }
    ~TGenericErrors() { xmlSetGenericErrorFunc(previousContext_, previous_); }
    TGenericErrors(const TGenericErrors&) = delete;
    TGenericErrors& operator=(const TGenericErrors&) = delete;

    // The first message, or a plain one when there was none.
    std::string Text() const {
        // When no generic message came, the reader's stop is put down to the document ending
        // early.
        return first_.empty() ? "the document ends before it is complete" : first_;
    }

  private:
    // Keeps only the first message: formatted pieces are appended until one ends with a newline,
    // and later calls are ignored. Each piece is cut to 255 bytes.
    static void OnError(void* context, const char* format, ...) {
        auto* self = static_cast<TGenericErrors*>(context);
        if (!self->first_.empty() && self->first_.back() == '\n')
            return;
        std::array<char, 256> text{};
        va_list args;
        va_start(args, format);
        std::vsnprintf(text.data(), text.size(), format, args);
        va_end(args);
        self->first_ += text.data();
    }

    xmlGenericErrorFunc previous_;
    void* previousContext_;
    std::string first_;
};

// Let unique_ptr release the reader and the schema through libxml2's own free functions.
struct TReaderDeleter {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};
struct TSchemaDeleter {
    void operator()(xmlSchemaPtr s) const { xmlSchemaFree(s); }
};

// Compiles the schema for validation. Parser messages are dropped, and null is returned when the
// context or the parse fails.
std::unique_ptr<xmlSchema, TSchemaDeleter> ParseSchema(const std::string& schemaPath) {
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaPath.c_str());
    if (!parser)
        return nullptr;
    xmlSchemaSetParserStructuredErrors(parser, IgnoreXmlError, nullptr);
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    return std::unique_ptr<xmlSchema, TSchemaDeleter>(schema);
}

// The state of a path that is no file to read, if any.
std::optional<TFileState> PathState(const std::string& path) {
    // Order matters: stat tells missing from present, a non-regular path such as a directory is
    // unreadable, a regular file that cannot be opened is unreadable, and only then is a size of 0
    // reported as empty.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TFileState::Missing : TFileState::Unreadable;
    if (!S_ISREG(st.st_mode))
        return TFileState::Unreadable;
    if (std::ifstream probe(path, std::ios::binary); !probe)
        return TFileState::Unreadable;
    if (st.st_size == 0)
        return TFileState::Empty;
    return std::nullopt;
}

// False: the reader stopped on an error of the document.
bool Walk(xmlTextReaderPtr reader, TWalk& walk) {
    int r = 0;
    // xmlTextReaderRead gives 1 per node, 0 at the normal end and -1 on an error, so the result is
    // true only when the whole document was read. Node types other than those listed, such as
    // comments, are skipped.
    while ((r = xmlTextReaderRead(reader)) == 1) {
        switch (xmlTextReaderNodeType(reader)) {
            case XML_READER_TYPE_ELEMENT:
                walk.Element(reader);
                break;
            case XML_READER_TYPE_END_ELEMENT:
                walk.EndElement(reader);
                break;
            case XML_READER_TYPE_TEXT:
            case XML_READER_TYPE_CDATA:
            case XML_READER_TYPE_WHITESPACE:
            case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
                if (const xmlChar* v = xmlTextReaderConstValue(reader))
                    walk.Text(reinterpret_cast<const char*>(v));
                break;
            default:
                break;
        }
    }
    return r == 0;
}

}  // namespace

std::string InstalledSchemaPath() {
    // The folder of the running executable joined with "/" to the schema's file name.
    return platform::ExecutableFolder() + "/" + kFileSchemaName;
}

// Replaces the five predefined entity references in one left-to-right pass, and a produced
// character is not examined again, so "&amp;lt;" becomes "&lt;". An ampersand that starts none of
// them is kept, and numeric references are not decoded.
std::string UnescapeText(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> kEscapes{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [escape, c] : kEscapes) {
                if (text.substr(i).starts_with(escape)) {
                    out += c;
                    i += escape.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

TFileCheck CheckIntermediateFile(const std::string& path, const std::string& schemaPath) {
    TFileCheck check;
    if (const auto state = PathState(path)) {
        check.State = *state;
        return check;
    }
    // Keeps messages from parsing the schema off the console.
    const TGenericErrors quiet;
    // The schema is read twice, compiled for validation and as a plain document for the column
    // kinds; if either fails, nothing is checked.
    const auto schema = ParseSchema(schemaPath);
    const TSchemaColumns columns = ReadSchemaColumns(schemaPath);
    if (!schema || columns.empty()) {
        check.State = TFileState::NoSchema;
        return check;
    }
    check.DeclaredEncoding = DeclaredEncodingOf(path);
    TProblems problems{check};
    // The writer's Shift_JIS is Windows' (CP932: NEC and IBM extensions such as ㈱
    // included), as the receiving program reads it.
    const bool shiftJis = util::AsciiEqualNoCase(check.DeclaredEncoding, "Shift_JIS");
    // NONET keeps the reader from fetching anything over the network. With a Shift_JIS declaration
    // the declaration is ignored and the file is decoded as CP932, so characters found only in
    // CP932 decode too; with another declaration or none, libxml2 chooses the encoding.
    int options = XML_PARSE_NONET;
    if (shiftJis)
        options |= XML_PARSE_IGNORE_ENC;
    std::unique_ptr<xmlTextReader, TReaderDeleter> reader(
        xmlReaderForFile(path.c_str(), shiftJis ? "CP932" : nullptr, options));
    if (!reader) {
        check.State = TFileState::Unreadable;
        return check;
    }
    // The error handler and the schema are set before the first read so that every node is
    // validated and every error is recorded.
    xmlTextReaderSetStructuredErrorHandler(reader.get(), OnXmlError, &problems);
    xmlTextReaderSetSchema(reader.get(), schema.get());
    TWalk walk(check, problems, columns);
    {
        // Scoped to the walk, so its first message belongs to this read.
        const TGenericErrors generic;
        if (!Walk(reader.get(), walk)) {
            // When the reader stops without a structured error having marked it, the first generic
            // message, such as an encoder's, is the problem reported; the file is not well-formed
            // either way.
            if (!problems.NotWellFormed)
                problems.Add(xmlTextReaderGetParserLineNumber(reader.get()), generic.Text());
            problems.NotWellFormed = true;
        }
    }
    if (!shiftJis && !problems.NotWellFormed) {
        problems.Invalid = true;
        check.Problems.insert(check.Problems.begin(),
                              {1, "declared encoding '" + check.DeclaredEncoding +
                                      "' where the file must be Shift_JIS"});
        if (check.Problems.size() > kMaxProblems) {
            check.Problems.pop_back();
            check.MoreProblems = true;
        }
    }
    // Not-well-formed takes precedence over invalid, and valid needs neither.
    check.State = problems.NotWellFormed ? TFileState::NotWellFormed
                  : problems.Invalid     ? TFileState::Invalid
                                         : TFileState::Valid;
    return check;
}

std::string_view ScheduleName(std::string_view form) {
    // An unknown form gives an empty view; a returned view refers to static storage.
    for (const TSummaryColumns& s : kSummaryColumns) {
        if (s.Form == form)
            return s.Name;
    }
    return {};
}

}  // namespace ruvato::link
