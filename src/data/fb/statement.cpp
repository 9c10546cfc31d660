/*
 * Prepares SQL written with named parameters on a Firebird attachment, keeps one value per
 * distinct name, and turns those values into the input message each time the statement runs. The
 * constructor rewrites every :NAME to '?', prepares the CP932 text, and records two things for
 * each '?': the type the server describes and which distinct name feeds it. Setters only store a
 * ParamValue in values_. execute and openCursor call buildInput, which picks a wire type per
 * position and rebuilds the input metadata and buffer only when some type differs from the last
 * one sent. It then writes each value and null flag at the offsets that metadata gives.
 */
#include "data/fb/statement.h"

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "data/fb/attachment.h"
#include "data/fb/internal.h"
#include "data/fb/result_set.h"
#include "data/fb/sql_params.h"
#include "data/fb/transaction.h"
#include "util/ascii.h"
#include "util/sjis.h"

namespace ruvato::data::fb {

using detail::ParamValue;
using detail::Ref;
using detail::Status;

namespace detail {
// Type of one input position: as the server describes it and as last sent.
struct InParam {
    // Compared as a whole by buildInput; any field differing from the last sent Type in any
    // position makes it rebuild the whole input message.
    struct Type {
        unsigned type = 0;
        int subType = 0;
        unsigned length = 0;
        int scale = 0;
        unsigned charset = 0;
        bool operator==(const Type&) const = default;
    };
    // Taken once at prepare time, with the nullable bit cleared; TypeFor uses it to choose between
    // BLOB and VARYING and to keep a text charset.
    Type described;
    // Whatever was last handed to the metadata builder; TypeFor reads its length so that text
    // lengths only grow between runs.
    Type sent;
    // Both offsets come from inMeta_ and are only valid after buildInput has built it.
    unsigned offset = 0;
    unsigned nullOffset = 0;
};
}  // namespace detail

namespace {

// buildInput rejects longer text for non-BLOB positions before building anything, and TypeFor
// never asks for a longer VARYING.
constexpr unsigned kMaxVarying = 32765;  // longest VARCHAR a message can carry

bool IsTextType(unsigned type) {
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool SameName(std::string_view a, std::string_view b) {
    return util::AsciiEqualNoCase(a, b);
}

// The type a value is sent as for a position the server described as `d`.
detail::InParam::Type TypeFor(const ParamValue& v, const detail::InParam& p) {
    const auto& d = p.described;
    detail::InParam::Type t;
    switch (v.kind) {
        case ParamValue::Kind::Null:
            return d;
        case ParamValue::Kind::Int:
        case ParamValue::Kind::Scaled:
            t.type = SQL_INT64;
            t.length = 8;
            t.scale = v.kind == ParamValue::Kind::Scaled ? v.scale : 0;
            return t;
        case ParamValue::Kind::Double:
            t.type = SQL_DOUBLE;
            t.length = 8;
            return t;
        case ParamValue::Kind::Date:
            t.type = SQL_TYPE_DATE;
            t.length = 4;
            return t;
        case ParamValue::Kind::Timestamp:
            t.type = SQL_TIMESTAMP;
            t.length = 8;
            return t;
        case ParamValue::Kind::Bool:
            t.type = SQL_BOOLEAN;
            t.length = 1;
            return t;
        case ParamValue::Kind::Text:
        case ParamValue::Kind::Bytes:
            if (d.type == SQL_BLOB) {
                t = d;
                t.length = 8;
                return t;
            }
            t.type = SQL_VARYING;
            // The described charset is only kept when the server describes a text column; for
            // other targets charset 0 is sent.
            t.charset = IsTextType(d.type) ? d.charset : 0;
            {
                // Example: a VARCHAR(20) position last sent with length 40 and a 5-byte value
                // gives max(5, 20, 40) = 40, which equals the sent length, so nothing is rebuilt;
                // a 50-byte value gives 50 and forces a rebuild.
                unsigned length =
                    static_cast<unsigned>(std::min<std::size_t>(v.s.size(), kMaxVarying));
                if (IsTextType(d.type)) {
                    length = std::max(length, d.length);
                }
                if (p.sent.type == SQL_VARYING && p.sent.charset == t.charset) {
                    length = std::max(length, p.sent.length);  // avoids rebuilding for shorter text
                }
                // Empty text still gets a 1-byte field; its 2-byte count written in buildInput
                // says 0.
                t.length = std::max(length, 1u);
            }
            return t;
    }
    // Reached only for a kind outside the switch; the described type is used then.
    return d;
}

// memcpy writes at any offset without alignment needs; the caller must keep offset plus sizeof(T)
// inside the buffer.
template <class T>
void Put(std::vector<unsigned char>& buffer, unsigned offset, T value) {
    std::memcpy(buffer.data() + offset, &value, sizeof value);
}

}  // namespace

Statement::Statement() noexcept = default;
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;  // giving back the last reference frees the statement

// Parses and prepares in one step and fills names_, positionName_, params_ and values_; nothing is
// sent to the server before the transaction check and the parse.
Statement::Statement(Firebird::IAttachment* att, Transaction& tra, std::string_view sql,
                     int dialect)
    : status_(detail::NewStatus()) {
    if (!tra.isActive()) {
        throw std::logic_error("prepare: transaction not active");
    }
    ParsedSql parsed = ParseNamedParameters(sql);
    // Only the SQL text is converted; the parsed names stay as the parser returned them.
    const std::string text = util::ToCp932(parsed.sql);
    // att_ keeps a reference of its own, so one is added before the pointer is handed to it.
    att->addRef();
    att_.reset(att);

    Status st(status_.get());
    stmt_.reset(att_->prepare(&st, tra.handle(), static_cast<unsigned>(text.size()), text.c_str(),
                              static_cast<unsigned>(dialect),
                              Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    described_.reset(stmt_->getInputMetadata(&st));
    const unsigned count = described_->getCount(&st);
    // A server count that differs from the named count leaves positions that no name could fill,
    // so preparing stops here.
    if (count != parsed.names.size()) {
        throw std::invalid_argument("statement has parameters that are not named");
    }
    params_.resize(count);
    positionName_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        auto& d = params_[i].described;
        // Clearing the low bit drops the nullable flag from the type code, so comparisons with
        // SQL_* constants and with sent types work.
        d.type = described_->getType(&st, i) & ~1u;
        d.subType = described_->getSubType(&st, i);
        d.length = described_->getLength(&st, i);
        d.scale = described_->getScale(&st, i);
        d.charset = described_->getCharSet(&st, i);
        const std::string& name = parsed.names[i];
        // The parser upper-cases names, so a plain find removes duplicates: ":ID ... :id" gives
        // one names_ entry and positionName_ = {0, 0}.
        auto it = std::find(names_.begin(), names_.end(), name);
        if (it == names_.end()) {
            names_.push_back(name);
            it = names_.end() - 1;
        }
        positionName_[i] = static_cast<unsigned>(it - names_.begin());
    }
    // One value per distinct name, each starting as Null, so an unset parameter is sent as NULL.
    values_.resize(names_.size());
}

bool Statement::hasParameter(std::string_view name) const {
    return std::any_of(names_.begin(), names_.end(),
                       [&](const std::string& n) { return SameName(n, name); });
}

// The returned reference is shared by every '?' with that name, so one set fills them all.
ParamValue& Statement::slot(std::string_view name) {
    for (std::size_t k = 0; k < names_.size(); ++k) {
        if (SameName(names_[k], name)) {
            return values_[k];
        }
    }
    throw std::invalid_argument("statement has no parameter :" + std::string(name));
}

void Statement::setInt(std::string_view name, std::int64_t value) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Int;
    v.i = value;
}

void Statement::setString(std::string_view name, std::string_view utf8) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Text;
    // Converted when set, so v.s holds CP932 bytes and kMaxVarying is checked against that length,
    // not the UTF-8 one.
    v.s = util::ToCp932(utf8);
}

void Statement::setAmount(std::string_view name, util::Amount value) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Scaled;
    // The integer is sent with scale -4: 125000 stands for 12.5000.
    v.i = value;
    v.scale = -4;
}

void Statement::setDouble(std::string_view name, double value) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Double;
    v.d = value;
}

namespace {
// Whole days and the time of day (1/10000 s) of a day count; -1.25 is day -1 at 06:00.
void SplitDateTime(util::TDateTime value, std::int64_t& days, std::int64_t& ticks) {
    // Values that are not finite or lie beyond 3.0e6 days raise an arithmetic error before
    // anything is stored.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) {
        detail::RaiseCodes({gds::kArithExcept}, "date out of range");
    }
    const double whole = std::trunc(value);
    days = static_cast<std::int64_t>(whole);
    ticks =
        std::llround(std::fabs(value - whole) * static_cast<double>(detail::kIscTimeTicksPerDay));
    // Rounding can reach a full day: a fraction just below 1 rounds to one day's ticks and becomes
    // tick 0 of the next day.
    if (ticks >= detail::kIscTimeTicksPerDay) {
        ticks -= detail::kIscTimeTicksPerDay;
        days += 1;
    }
}
}  // namespace

void Statement::setDate(std::string_view name, util::TDateTime value) {
    std::int64_t days = 0;
    std::int64_t ticks = 0;
    // Truncating first leaves ticks at 0; the split still applies the range check.
    SplitDateTime(std::trunc(value), days, ticks);
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Date;
    // Stored as a day count; buildInput turns it into an ISC_DATE with ToIscDate.
    v.i = days;
}

void Statement::setTimestamp(std::string_view name, util::TDateTime value) {
    std::int64_t days = 0;
    std::int64_t ticks = 0;
    SplitDateTime(value, days, ticks);
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Timestamp;
    v.i = days;
    v.t = ticks;
}

void Statement::setBool(std::string_view name, bool value) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Bool;
    v.i = value ? 1 : 0;
}

void Statement::setNull(std::string_view name) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Null;
    // Clearing the text keeps an earlier value's bytes from being held on.
    v.s.clear();
}

void Statement::setBlob(std::string_view name, std::string_view bytes) {
    ParamValue& v = slot(name);
    v.kind = ParamValue::Kind::Bytes;
    // Stored without CP932 conversion; buildInput decides between a blob and a VARYING from the
    // described type.
    v.s.assign(bytes);
}

// Names and the types in params_ are kept, so a later build may still reuse the existing metadata.
void Statement::clearParameters() {
    for (auto& v : values_) {
        v = ParamValue();
    }
}

// Must run before every execute or openCursor, because blobs are created in `tra` and the message
// buffer reflects the current values.
void Statement::buildInput(Transaction& tra) {
    Status st(status_.get());
    // With no inMeta_ yet, the first call always builds.
    bool changed = !inMeta_;
    std::vector<detail::InParam::Type> types(params_.size());
    for (std::size_t i = 0; i < params_.size(); ++i) {
        const ParamValue& v = values_[positionName_[i]];
        // Checked for every position before any server call, so oversized text fails without
        // touching metadata.
        if ((v.kind == ParamValue::Kind::Text || v.kind == ParamValue::Kind::Bytes) &&
            params_[i].described.type != SQL_BLOB && v.s.size() > kMaxVarying) {
            detail::RaiseCodes({gds::kArithExcept, gds::kStringTruncation},
                               "parameter :" + names_[positionName_[i]]);
        }
        types[i] = TypeFor(v, params_[i]);
        changed = changed || !(types[i] == params_[i].sent);
    }
    if (changed) {
        // The builder starts from the described metadata, and every position is then overwritten
        // with the chosen type.
        Ref<Firebird::IMetadataBuilder> builder(described_->getBuilder(&st));
        for (unsigned i = 0; i < params_.size(); ++i) {
            const auto& t = types[i];
            builder->setType(&st, i, t.type);
            builder->setSubType(&st, i, t.subType);
            builder->setLength(&st, i, t.length);
            builder->setScale(&st, i, t.scale);
            builder->setCharSet(&st, i, t.charset);
        }
        // The layout changes with the types, so offsets and buffer length are taken again from the
        // new metadata.
        inMeta_.reset(builder->getMetadata(&st));
        for (unsigned i = 0; i < params_.size(); ++i) {
            params_[i].sent = types[i];
            params_[i].offset = inMeta_->getOffset(&st, i);
            params_[i].nullOffset = inMeta_->getNullOffset(&st, i);
        }
        inBuffer_.assign(inMeta_->getMessageLength(&st), 0);
    }

    for (std::size_t i = 0; i < params_.size(); ++i) {
        const ParamValue& v = values_[positionName_[i]];
        const detail::InParam& p = params_[i];
        const bool isNull = v.kind == ParamValue::Kind::Null;
        // The flag is written for every position on every run: -1 means NULL, 0 means a value. A
        // NULL position keeps whatever bytes were there before.
        Put<short>(inBuffer_, p.nullOffset, isNull ? -1 : 0);
        if (isNull) {
            continue;
        }
        // Switches on the sent type, which TypeFor derived from the value's kind.
        switch (p.sent.type) {
            case SQL_INT64:
                Put<std::int64_t>(inBuffer_, p.offset, v.i);
                break;
            case SQL_DOUBLE:
                Put<double>(inBuffer_, p.offset, v.d);
                break;
            case SQL_TYPE_DATE:
                Put<ISC_DATE>(inBuffer_, p.offset, detail::ToIscDate(v.i));
                break;
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP ts;
                ts.timestamp_date = detail::ToIscDate(v.i);
                ts.timestamp_time = static_cast<ISC_TIME>(v.t);
                Put<ISC_TIMESTAMP>(inBuffer_, p.offset, ts);
                break;
            }
            case SQL_BOOLEAN:
                Put<unsigned char>(inBuffer_, p.offset, v.i != 0 ? 1 : 0);
                break;
            case SQL_VARYING:
                // TypeFor made the field at least as long as the value, and longer values were
                // rejected above, so the count fits the field.
                Put<unsigned short>(inBuffer_, p.offset, static_cast<unsigned short>(v.s.size()));
                std::memcpy(inBuffer_.data() + p.offset + 2, v.s.data(), v.s.size());
                break;
            case SQL_BLOB: {
                ISC_QUAD id{};
                // Each run creates a new blob in this transaction and uploads the bytes in
                // 32768-byte segments; empty bytes give an empty blob.
                Ref<Firebird::IBlob> blob(att_->createBlob(&st, tra.handle(), &id, 0, nullptr));
                constexpr std::size_t kChunk = 32768;
                for (std::size_t pos = 0; pos < v.s.size(); pos += kChunk) {
                    const std::size_t n = std::min(kChunk, v.s.size() - pos);
                    blob->putSegment(&st, static_cast<unsigned>(n), v.s.data() + pos);
                }
                blob->close(&st);
                // A successful close releases the blob interface, so the reference drops its
                // pointer without releasing it again.
                blob.forget();
                Put<ISC_QUAD>(inBuffer_, p.offset, id);
                break;
            }
            default:
                throw std::logic_error("unexpected parameter type");
        }
    }
}

// Returns the affected-record count the server reports after running once with the current values.
std::uint64_t Statement::execute(Transaction& tra) {
    if (!stmt_) {
        throw std::logic_error("statement not prepared");
    }
    if (!tra.isActive()) {
        throw std::logic_error("execute: transaction not active");
    }
    buildInput(tra);
    Status st(status_.get());
    Ref<Firebird::IMessageMetadata> outMeta(stmt_->getOutputMetadata(&st));
    std::vector<unsigned char> outBuffer;
    Firebird::IMessageMetadata* out = nullptr;
    // A statement that returns values, such as EXECUTE PROCEDURE, needs an output buffer; it is
    // filled and discarded. Otherwise null metadata and a null buffer are passed.
    if (outMeta->getCount(&st) > 0) {
        outBuffer.resize(outMeta->getMessageLength(&st));
        out = outMeta.get();
    }
    stmt_->execute(&st, tra.handle(), inMeta_.get(), inBuffer_.data(), out,
                   out != nullptr ? outBuffer.data() : nullptr);
    return stmt_->getAffectedRecords(&st);
}

ResultSet Statement::openCursor(Transaction& tra) {
    if (!stmt_) {
        throw std::logic_error("statement not prepared");
    }
    if (!tra.isActive()) {
        throw std::logic_error("openCursor: transaction not active");
    }
    buildInput(tra);
    Status st(status_.get());
    Ref<Firebird::IResultSet> rs(
        stmt_->openCursor(&st, tra.handle(), inMeta_.get(), inBuffer_.data(), nullptr, 0));
    Ref<Firebird::IMessageMetadata> meta(rs->getMetadata(&st));
    // The result set gets the attachment, the transaction and the statement handles together with
    // the cursor and its metadata.
    return ResultSet(att_.get(), tra.handle(), stmt_.get(), std::move(rs), std::move(meta));
}

}  // namespace ruvato::data::fb
