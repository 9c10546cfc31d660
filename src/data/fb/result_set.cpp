/*
 * Reads the rows of an open Firebird cursor into one message buffer and converts its fields on
 * request. The constructor takes its own references to the attachment, transaction and statement,
 * records each column's type, scale, charset and offsets in fields_, and maps names to indices
 * without regard to ASCII case. next() fetches a row into buffer_ and closes the cursor at the
 * end. Every getter resolves the field through field(), which also demands a current row, then
 * checks the null indicator and converts by SQL type, with NULL giving zero, false or an empty
 * string. Conversion failures are raised as fb::Error with Firebird's own codes.
 */
#include "data/fb/result_set.h"

#include <ibase.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "data/fb/internal.h"
#include "util/ascii.h"
#include "util/sjis.h"

namespace ruvato::data::fb {

using detail::OutField;
using detail::Ref;
using detail::Status;

namespace detail {

// Upper-cases each byte by the ASCII rule before mixing it in, so names that NoCaseEqual treats as
// equal hash alike.
std::size_t NoCaseHash::operator()(std::string_view s) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (char c : s) {
        h = (h ^ static_cast<unsigned char>(util::AsciiUpper(c))) * 1099511628211ull;
    }
    return h;
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return util::AsciiEqualNoCase(a, b);
}

}  // namespace detail

namespace {

constexpr unsigned kCharsetOctets = 1;

// Reading through memcpy avoids unaligned or type-punned access to the byte buffer.
template <class T>
T Get(const unsigned char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// 10^18 is the largest power of ten an int64 can hold.
std::int64_t Pow10(int n) {
    std::int64_t r = 1;
    for (int i = 0; i < n; ++i) {
        r *= 10;
    }
    return r;
}

// Both helpers report through RaiseCodes, so conversion failures arrive as fb::Error with
// kConvertError or kArithExcept and the field name in the detail text.
[[noreturn]] void ConvertError(const OutField& f, std::string_view what) {
    detail::RaiseCodes({gds::kConvertError}, "field " + f.name + ": " + std::string(what));
}

[[noreturn]] void Overflow(const OutField& f) {
    detail::RaiseCodes({gds::kArithExcept}, "field " + f.name + ": value out of range");
}

// Strips spaces and tabs at both ends, so the padded text of a CHAR column can still parse as a
// number.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Decimal text of value * 10^scale.
std::string ScaledText(std::int64_t value, int scale) {
    // A non-negative scale appends zeros: 7 with scale 2 gives "700", while zero stays "0".
    if (scale >= 0) {
        std::string s = std::to_string(value);
        if (value != 0) {
            s.append(static_cast<std::size_t>(scale), '0');
        }
        return s;
    }
    const bool negative = value < 0;
    // Magnitude as unsigned so that INT64_MIN is safe.
    unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    const auto decimals = static_cast<std::size_t>(-scale);
    // Pads with leading zeros so at least one digit precedes the point: 5 with scale -3 becomes
    // "0005", then "0.005"; -12345 with scale -2 gives "-123.45".
    if (digits.size() <= decimals) {
        digits.insert(0, decimals + 1 - digits.size(), '0');
    }
    digits.insert(digits.size() - decimals, ".");
    return negative ? "-" + digits : digits;
}

std::string DateText(ISC_DATE date) {
    unsigned y = 0, m = 0, d = 0;
    Client::Get().util()->decodeDate(date, &y, &m, &d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", y, m, d);
    return buf;
}

// The fractional ticks from decodeTime are dropped, so the text shows whole seconds only.
std::string TimeText(ISC_TIME time) {
    unsigned h = 0, mi = 0, s = 0, frac = 0;
    Client::Get().util()->decodeTime(time, &h, &mi, &s, &frac);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", h, mi, s);
    return buf;
}

}  // namespace

ResultSet::ResultSet() noexcept = default;
ResultSet::ResultSet(ResultSet&&) noexcept = default;

// Closes this set's own cursor before taking over the other's; after a failed close, reset gives
// the reference back instead.
ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
    if (this != &other) {
        if (rs_) {
            Firebird::CheckStatusWrapper st(status_.get());
            rs_->close(&st);
            if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
                rs_.forget();
            }
            rs_.reset();
        }
        status_ = std::move(other.status_);
        att_ = std::move(other.att_);
        tra_ = std::move(other.tra_);
        stmt_ = std::move(other.stmt_);
        rs_ = std::move(other.rs_);
        meta_ = std::move(other.meta_);
        fields_ = std::move(other.fields_);
        index_ = std::move(other.index_);
        buffer_ = std::move(other.buffer_);
        // The source must not claim a row once its buffer has moved away.
        onRow_ = std::exchange(other.onRow_, false);
    }
    return *this;
}

// CheckStatusWrapper does not throw, so a failed close cannot escape the destructor; the reference
// is then given back by the Ref destructor.
ResultSet::~ResultSet() {
    if (rs_) {
        Firebird::CheckStatusWrapper st(status_.get());
        rs_->close(&st);
        if ((st.getState() & Firebird::IStatus::STATE_ERRORS) == 0) {
            rs_.forget();  // released by a successful close
        }
    }
}

ResultSet::ResultSet(Firebird::IAttachment* att, Firebird::ITransaction* tra,
                     Firebird::IStatement* stmt, Ref<Firebird::IResultSet> rs,
                     Ref<Firebird::IMessageMetadata> meta)
    : status_(detail::NewStatus()), rs_(std::move(rs)), meta_(std::move(meta)) {
    // The set holds its own references so the attachment and transaction stay valid for readBlob,
    // and the statement stays valid for the open cursor.
    att->addRef();
    att_.reset(att);
    tra->addRef();
    tra_.reset(tra);
    stmt->addRef();
    stmt_.reset(stmt);

    Status st(status_.get());
    const unsigned count = meta_->getCount(&st);
    fields_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        OutField& f = fields_[i];
        const char* alias = meta_->getAlias(&st, i);
        f.name = (alias != nullptr && alias[0] != '\0') ? alias : meta_->getField(&st, i);
        // The low bit of the SQL type marks a nullable column; clearing it lets one case label
        // serve both forms.
        f.type = meta_->getType(&st, i) & ~1u;
        f.subType = meta_->getSubType(&st, i);
        f.scale = meta_->getScale(&st, i);
        f.length = meta_->getLength(&st, i);
        f.charset = meta_->getCharSet(&st, i);
        f.offset = meta_->getOffset(&st, i);
        f.nullOffset = meta_->getNullOffset(&st, i);
        // Marks the two layouts that need no conversion: a 32-bit integer without scale, and a
        // 64-bit integer with four decimals whose size matches util::Amount.
        if (f.type == SQL_LONG && f.scale == 0 && f.length == sizeof(std::int32_t)) {
            f.plain = OutField::kInt32;
        } else if (f.type == SQL_INT64 && f.scale == -4 && f.length == sizeof(util::Amount)) {
            f.plain = OutField::kAmount4;
        }
        index_.emplace(f.name, i);  // the first of equal names stays
    }
    // Holds one row's message, zero-filled at first; every fetch overwrites it, and values and
    // null indicators are read at their offsets.
    buffer_.assign(meta_->getMessageLength(&st), 0);
}

bool ResultSet::next() {
    if (!rs_) {
        onRow_ = false;
        return false;
    }
    Status st(status_.get());
    // Any result other than RESULT_OK, such as RESULT_NO_DATA after the last row, ends the set:
    // the cursor is closed and later calls return false without a round trip. A fetch error raises
    // fb::Error through Status.
    if (rs_->fetchNext(&st, buffer_.data()) == Firebird::IStatus::RESULT_OK) {
        onRow_ = true;
        return true;
    }
    onRow_ = false;
    close();
    return false;
}

void ResultSet::close() {
    onRow_ = false;
    if (!rs_) {
        return;
    }
    // Moving rs_ out first empties the member even if close throws; in that case the local Ref
    // gives the reference back.
    Ref<Firebird::IResultSet> rs = std::move(rs_);
    Status st(status_.get());
    rs->close(&st);
    // A successful close has released the interface, so the reference is only forgotten.
    rs.forget();
}

bool ResultSet::hasField(std::string_view name) const noexcept {
    return index_.find(name) != index_.end();
}

// Looks the name up once; the returned Column then addresses the field by index on every later
// row.
ResultSet::Column ResultSet::column(std::string_view name) const {
    auto it = index_.find(name);
    if (it == index_.end()) {
        throw std::invalid_argument("result has no field " + std::string(name));
    }
    return Column(it->second);
}

// The name or index is checked first, so an unknown field is reported even when no row is current.
const OutField& ResultSet::field(FieldRef ref) const {
    std::size_t index = ref.index_;
    if (ref.byColumn_) {
        if (index >= fields_.size()) {
            throw std::invalid_argument("result has no such column");
        }
    } else {
        auto it = index_.find(ref.name_);
        if (it == index_.end()) {
            throw std::invalid_argument("result has no field " + std::string(ref.name_));
        }
        index = it->second;
    }
    if (!onRow_) {
        throw std::logic_error("result set is not on a row");
    }
    return fields_[index];
}

// A column of type SQL_NULL is always null; otherwise the 16-bit indicator at nullOffset is
// nonzero for NULL.
bool ResultSet::nullAt(const OutField& f) const noexcept {
    return f.type == SQL_NULL || Get<short>(buffer_.data() + f.nullOffset) != 0;
}

bool ResultSet::isNull(FieldRef name) const {
    return nullAt(field(name));
}

// CHAR data fills all f.length bytes, blanks included; VARCHAR data starts with a 16-bit byte
// count followed by the bytes.
std::string ResultSet::rawText(const OutField& f) const {
    const unsigned char* p = data(f);
    if (f.type == SQL_TEXT) {
        return std::string(reinterpret_cast<const char*>(p), f.length);
    }
    const auto n = Get<unsigned short>(p);
    return std::string(reinterpret_cast<const char*>(p + 2), n);
}

// The field holds only the blob id; the content is opened in the set's transaction and read in
// segments of up to 65535 bytes.
std::string ResultSet::readBlob(const OutField& f) const {
    ISC_QUAD id = Get<ISC_QUAD>(data(f));
    Status st(status_.get());
    Ref<Firebird::IBlob> blob(att_->openBlob(&st, tra_.get(), &id, 0, nullptr));
    std::string out;
    constexpr unsigned kChunk = 65535;
    for (;;) {
        const std::size_t old = out.size();
        // Grows the string by a full chunk, then cuts it back to the bytes received; a partial
        // segment keeps the loop going and only RESULT_NO_DATA ends it. Errors raise through
        // Status, and the Ref then gives the blob back.
        out.resize(old + kChunk);
        unsigned got = 0;
        const int r = blob->getSegment(&st, kChunk, out.data() + old, &got);
        out.resize(old + got);
        if (r == Firebird::IStatus::RESULT_NO_DATA) {
            break;
        }
    }
    blob->close(&st);
    blob.forget();
    return out;
}

// Returns the stored integer and its decimal scale untouched; only integer types qualify, so
// DOUBLE or text fields raise a conversion error here.
std::int64_t ResultSet::scaledValue(const OutField& f, int& scale) const {
    const unsigned char* p = data(f);
    scale = f.scale;
    switch (f.type) {
        case SQL_SHORT:
            return Get<std::int16_t>(p);
        case SQL_LONG:
            return Get<std::int32_t>(p);
        case SQL_INT64:
            return Get<std::int64_t>(p);
        default:
            break;
    }
    ConvertError(f, "not an exact number");
}

std::int64_t ResultSet::getInt64(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return 0;
    }
    const unsigned char* p = data(f);
    switch (f.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            int scale = 0;
            std::int64_t v = scaledValue(f, scale);
            // For example, NUMERIC 123.45 stored as 12345 with scale -2 gives 123, and -12345
            // gives -123.
            if (scale < 0) {
                return v / Pow10(-scale);  // scaled values are truncated toward zero
            }
            std::int64_t r = 0;
            if (__builtin_mul_overflow(v, Pow10(scale), &r)) {
                Overflow(f);
            }
            return r;
        }
        case SQL_DOUBLE:
        case SQL_FLOAT: {
            const double d = f.type == SQL_DOUBLE ? Get<double>(p) : Get<float>(p);
            // 9.2e18 stays just under the int64 maximum, so the truncated value fits the cast.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
                Overflow(f);
            }
            return static_cast<std::int64_t>(std::trunc(d));
        }
        case SQL_BOOLEAN:
            return p[0] != 0 ? 1 : 0;
        case SQL_TEXT:
        case SQL_VARYING: {
            const std::string text = rawText(f);
            const std::string_view t = TrimBlanks(text);
            std::int64_t v = 0;
            // from_chars takes an optional leading minus but no plus sign, and it must consume the
            // whole trimmed text: " 42 " passes, while "4x" and an all-blank field fail.
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
                ConvertError(f, "not an integer");
            }
            return v;
        }
        default:
            ConvertError(f, "not a number");
    }
}

std::int32_t ResultSet::getInt(FieldRef name) const {
    const std::int64_t v = getInt64(name);
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        // field(name) is resolved again only to name the field in the overflow error.
        Overflow(field(name));
    }
    return static_cast<std::int32_t>(v);
}

std::string ResultSet::getString(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return std::string();
    }
    const unsigned char* p = data(f);
    switch (f.type) {
        case SQL_TEXT:
        case SQL_VARYING: {
            std::string raw = rawText(f);
            // OCTETS text is returned byte for byte; any other character set is taken as CP932 and
            // converted by util::FromCp932.
            return f.charset == kCharsetOctets ? raw : util::FromCp932(raw);
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            int scale = 0;
            const std::int64_t v = scaledValue(f, scale);
            return ScaledText(v, scale);
        }
        case SQL_DOUBLE:
        case SQL_FLOAT: {
            const double d = f.type == SQL_DOUBLE ? Get<double>(p) : Get<float>(p);
            char buf[64];
            // to_chars without a format gives the shortest text that reads back as the same
            // double, so 0.1 gives "0.1".
            const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
            return ec == std::errc() ? std::string(buf, end) : std::string();
        }
        case SQL_BOOLEAN:
            return p[0] != 0 ? "TRUE" : "FALSE";
        case SQL_TYPE_DATE:
            return DateText(Get<ISC_DATE>(p));
        case SQL_TYPE_TIME:
            return TimeText(Get<ISC_TIME>(p));
        case SQL_TIMESTAMP: {
            const auto ts = Get<ISC_TIMESTAMP>(p);
            // Joined as date, blank, time, in the form YYYY-MM-DD hh:mm:ss.
            return DateText(ts.timestamp_date) + " " + TimeText(ts.timestamp_time);
        }
        case SQL_BLOB: {
            std::string raw = readBlob(f);
            // Only text blobs (sub-type 1) outside OCTETS are converted; binary blobs come back as
            // raw bytes.
            return (f.subType == 1 && f.charset != kCharsetOctets) ? util::FromCp932(raw) : raw;
        }
        default:
            ConvertError(f, "type without a text form");
    }
}

// Only trailing spaces are removed, which drops the padding of CHAR columns; leading blanks and
// tabs stay.
std::string ResultSet::getTrimmedString(FieldRef name) const {
    std::string s = getString(name);
    while (!s.empty() && s.back() == ' ') {
        s.pop_back();
    }
    return s;
}

util::Amount ResultSet::getAmount(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return 0;
    }
    const unsigned char* p = data(f);
    switch (f.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            int scale = 0;
            const std::int64_t v = scaledValue(f, scale);
            const int shift = scale + 4;  // decimal places to add to reach 1/10000
            // For example, 123.45 stored as 12345 with scale -2 gives shift 2 and the result
            // 1234500.
            if (shift >= 0) {
                std::int64_t r = 0;
                if (shift > 18 || __builtin_mul_overflow(v, Pow10(shift), &r)) {
                    Overflow(f);
                }
                return r;
            }
            // Pow10 cannot hold a divisor beyond 10^18.
            if (-shift > 18) {
                return 0;
            }
            // For example, 1.234565 stored as 1234565 with scale -6 gives div 100, q 12345 and rem
            // 65; since 65 >= 35, the result rounds to 12346. Likewise, -1234550 gives q -12345
            // and rem -50; since 50 >= 50, the result is -12346.
            const std::int64_t div = Pow10(-shift);
            std::int64_t q = v / div;
            const std::int64_t rem = v % div;
            // Half away from zero; compare |rem|*2 with div without overflow.
            const std::int64_t absRem = rem < 0 ? -rem : rem;
            if (absRem >= div - absRem) {
                q += v < 0 ? -1 : 1;
            }
            return q;
        }
        case SQL_DOUBLE:
        case SQL_FLOAT: {
            // Scaled before rounding; llround rounds halves away from zero, as the integer path
            // does.
            const double d = (f.type == SQL_DOUBLE ? Get<double>(p) : Get<float>(p)) * 10000.0;
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) {
                Overflow(f);
            }
            return std::llround(d);
        }
        case SQL_TEXT:
        case SQL_VARYING: {
            // The raw bytes are parsed without charset conversion.
            const auto v = util::ParseAmount(TrimBlanks(rawText(f)));
            if (!v) {
                ConvertError(f, "not an amount");
            }
            return *v;
        }
        default:
            ConvertError(f, "not a number");
    }
}

double ResultSet::getDouble(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return 0.0;
    }
    const unsigned char* p = data(f);
    switch (f.type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            int scale = 0;
            const auto v = static_cast<double>(scaledValue(f, scale));
            // For example, 12345 with scale -2 gives 123.45.
            return scale < 0 ? v / static_cast<double>(Pow10(-scale))
                             : v * static_cast<double>(Pow10(scale));
        }
        case SQL_DOUBLE:
            return Get<double>(p);
        case SQL_FLOAT:
            return Get<float>(p);
        case SQL_BOOLEAN:
            return p[0] != 0 ? 1.0 : 0.0;
        case SQL_TEXT:
        case SQL_VARYING: {
            const std::string text = rawText(f);
            const std::string_view t = TrimBlanks(text);
            double v = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
            if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
                ConvertError(f, "not a number");
            }
            return v;
        }
        default:
            ConvertError(f, "not a number");
    }
}

// Returns whole days counted from 1899-12-30; a timestamp loses its time of day, and a TIME field,
// which has no date, gives 0.
util::TDateTime ResultSet::getDate(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return 0.0;
    }
    const unsigned char* p = data(f);
    switch (f.type) {
        case SQL_TYPE_DATE:
            return static_cast<double>(detail::FromIscDate(Get<ISC_DATE>(p)));
        case SQL_TIMESTAMP:
            return static_cast<double>(detail::FromIscDate(Get<ISC_TIMESTAMP>(p).timestamp_date));
        case SQL_TYPE_TIME:
            return 0.0;
        default:
            ConvertError(f, "not a date");
    }
}

util::TDateTime ResultSet::getTimestamp(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return 0.0;
    }
    const unsigned char* p = data(f);
    // The time of day as a fraction of a day: 06:00 is 216000000 ticks, which over 864000000 ticks
    // per day adds 0.25.
    const auto fraction = [](ISC_TIME t) {
        return static_cast<double>(t) / static_cast<double>(detail::kIscTimeTicksPerDay);
    };
    switch (f.type) {
        case SQL_TYPE_DATE:
            return static_cast<double>(detail::FromIscDate(Get<ISC_DATE>(p)));
        case SQL_TIMESTAMP: {
            const auto ts = Get<ISC_TIMESTAMP>(p);
            const auto days = static_cast<double>(detail::FromIscDate(ts.timestamp_date));
            // Before 1899-12-30 the time of day still counts away from zero (-1.25 = day -1,
            // 06:00).
            return days < 0 ? days - fraction(ts.timestamp_time)
                            : days + fraction(ts.timestamp_time);
        }
        case SQL_TYPE_TIME:
            return fraction(Get<ISC_TIME>(p));
        default:
            ConvertError(f, "not a date");
    }
}

bool ResultSet::getBool(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return false;
    }
    if (f.type == SQL_BOOLEAN) {
        return data(f)[0] != 0;
    }
    // Other types go through getInt64, so truncation applies: NUMERIC 0.50 (50 with scale -2)
    // becomes 0 and reads false, and text must be an integer.
    return getInt64(name) != 0;
}

// Gives the bytes without copy or conversion; the view points into buffer_ and is overwritten by
// the next fetch. Non-text fields return false and leave both outputs alone.
bool ResultSet::textBytes(FieldRef name, std::string_view& bytes, bool& octets) const {
    const OutField& f = field(name);
    if (f.type != SQL_TEXT && f.type != SQL_VARYING) {
        return false;
    }
    // Set before the NULL check, so a NULL field still reports its character set.
    octets = f.charset == kCharsetOctets;
    if (nullAt(f)) {
        bytes = {};
        return true;
    }
    const unsigned char* p = data(f);
    if (f.type == SQL_TEXT) {
        bytes = std::string_view(reinterpret_cast<const char*>(p), f.length);
    } else {
        bytes = std::string_view(reinterpret_cast<const char*>(p + 2), Get<unsigned short>(p));
    }
    return true;
}

// Blob content and CHAR or VARCHAR bytes come back raw, with no charset conversion.
std::string ResultSet::getBlob(FieldRef name) const {
    const OutField& f = field(name);
    if (nullAt(f)) {
        return std::string();
    }
    switch (f.type) {
        case SQL_BLOB:
            return readBlob(f);
        case SQL_TEXT:
        case SQL_VARYING:
            return rawText(f);
        default:
            ConvertError(f, "not a blob");
    }
}

}  // namespace ruvato::data::fb
