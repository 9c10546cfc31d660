#pragma once
// Rows of an open cursor.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/fb/ref.h"
#include "util/amount.h"
#include "util/date.h"

namespace ruvato::data::fb {

namespace detail {
struct OutField {
    std::string name;  // alias as Firebird reports it (upper case unless quoted)
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned charset = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    // A type a reader by Column takes as it is stored, without the general getter.
    enum Plain : std::uint8_t { kOther, kInt32, kAmount4 };  // INTEGER; NUMERIC(18,4)
    Plain plain = kOther;
};
struct NoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};
}  // namespace detail

// A forward-only cursor. Fields are found by name, case-insensitively; with
// several fields of one name the first counts. Every getter answers the zero value
// of its type for NULL (0, 0.0, empty text, date 0); a name the cursor does not
// have raises std::invalid_argument (ask hasField for optional columns); a value
// that cannot be converted raises Error.
class ResultSet final {
  public:
    // A field found once by name (column()), so that a reader of many rows does
    // not look the name up for every value.
    class Column {
      public:
        Column() = default;

      private:
        friend class ResultSet;
        explicit Column(std::size_t index) : index_(index) {}
        std::size_t index_ = static_cast<std::size_t>(-1);
    };
    // What the getters take: a field name or a Column found before.
    class FieldRef {
      public:
        FieldRef(std::string_view name) : name_(name) {}
        FieldRef(const char* name) : name_(name) {}
        FieldRef(const std::string& name) : name_(name) {}
        FieldRef(Column column) : index_(column.index_), byColumn_(true) {}

      private:
        friend class ResultSet;
        std::string_view name_;
        std::size_t index_ = 0;
        bool byColumn_ = false;
    };

    ResultSet() noexcept;  // empty
    ResultSet(ResultSet&&) noexcept;
    ResultSet& operator=(ResultSet&&) noexcept;
    ~ResultSet();

    // Moves to the next row; false at the end (the cursor is then closed).
    bool next();
    bool isOpen() const noexcept { return static_cast<bool>(rs_); }
    void close();

    std::size_t fieldCount() const noexcept { return fields_.size(); }
    const std::string& fieldName(std::size_t index) const { return fields_.at(index).name; }
    bool hasField(std::string_view name) const noexcept;
    // The field of that name; std::invalid_argument when the cursor has none.
    Column column(std::string_view name) const;

    bool isNull(FieldRef field) const;
    std::int32_t getInt(FieldRef field) const;
    // The same for a Column: a column of a register is read for every row, so the
    // types stored as they are answered (INTEGER, and NUMERIC(18,4) as an amount)
    // are read in place; any other case goes to the general getter.
    std::int32_t getInt(Column column) const {
        if (const unsigned char* p = plainData(column, detail::OutField::kInt32)) {
            std::int32_t v = 0;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        return getInt(FieldRef(column));
    }
    std::int64_t getInt64(FieldRef field) const;
    // Text as stored (CHAR values keep their padding blanks), CP932 decoded to UTF-8.
    std::string getString(FieldRef field) const;
    // The same with trailing blanks removed.
    std::string getTrimmedString(FieldRef field) const;
    // Exact numerics of any scale as 1/10000 yen (finer scales rounded half away from zero).
    util::Amount getAmount(FieldRef field) const;
    util::Amount getAmount(Column column) const {
        if (const unsigned char* p = plainData(column, detail::OutField::kAmount4)) {
            util::Amount v = 0;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        return getAmount(FieldRef(column));
    }
    double getDouble(FieldRef field) const;
    // Days since 1899-12-30; getDate drops a time of day, getTimestamp keeps it.
    util::TDateTime getDate(FieldRef field) const;
    util::TDateTime getTimestamp(FieldRef field) const;
    bool getBool(FieldRef field) const;
    // Raw bytes of a blob (or of a text field).
    std::string getBlob(FieldRef field) const;
    // The stored bytes of a CHAR or VARCHAR field without a copy (empty for NULL),
    // valid until the next fetch; `octets` tells a field of character set OCTETS,
    // whose bytes getString also answers as they are. False, with nothing set, for a
    // field of any other type.
    bool textBytes(FieldRef field, std::string_view& bytes, bool& octets) const;

  private:
    friend class Statement;
    ResultSet(Firebird::IAttachment* att, Firebird::ITransaction* tra, Firebird::IStatement* stmt,
              detail::Ref<Firebird::IResultSet> rs, detail::Ref<Firebird::IMessageMetadata> meta);
    const detail::OutField& field(FieldRef ref) const;
    // The stored value of a column of type `plain` that is not NULL on the current
    // row; null in every other case (which the general getters answer).
    const unsigned char* plainData(Column column, detail::OutField::Plain plain) const noexcept {
        if (!onRow_ || column.index_ >= fields_.size()) {
            return nullptr;
        }
        const detail::OutField& f = fields_[column.index_];
        if (f.plain != plain) {
            return nullptr;
        }
        short isNull = 0;
        std::memcpy(&isNull, buffer_.data() + f.nullOffset, sizeof isNull);
        return isNull == 0 ? buffer_.data() + f.offset : nullptr;
    }
    const unsigned char* data(const detail::OutField& f) const noexcept {
        return buffer_.data() + f.offset;
    }
    bool nullAt(const detail::OutField& f) const noexcept;
    std::string rawText(const detail::OutField& f) const;
    std::string readBlob(const detail::OutField& f) const;
    // Exact value and its scale of a numeric field (or an integer read from text).
    std::int64_t scaledValue(const detail::OutField& f, int& scale) const;

    detail::Ref<Firebird::IStatus> status_;
    detail::Ref<Firebird::IAttachment> att_;
    detail::Ref<Firebird::ITransaction> tra_;
    detail::Ref<Firebird::IStatement> stmt_;
    detail::Ref<Firebird::IResultSet> rs_;
    detail::Ref<Firebird::IMessageMetadata> meta_;
    std::vector<detail::OutField> fields_;
    std::unordered_map<std::string, std::size_t, detail::NoCaseHash, detail::NoCaseEqual> index_;
    std::vector<unsigned char> buffer_;
    bool onRow_ = false;
};

}  // namespace ruvato::data::fb
