#pragma once
// Prepared statements with named parameters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/fb/ref.h"
#include "util/amount.h"
#include "util/date.h"

namespace ruvato::data::fb {

class Attachment;
class ResultSet;
class Transaction;

namespace detail {
struct ParamValue {
    enum class Kind { Null, Int, Scaled, Double, Text, Bytes, Date, Timestamp, Bool };
    Kind kind = Kind::Null;
    std::int64_t i = 0;  // Int, Scaled (with scale), Date (ISC_DATE), Timestamp date, Bool
    std::int64_t t = 0;  // Timestamp time of day (ISC_TIME)
    int scale = 0;
    double d = 0;
    std::string s;  // Text (CP932 bytes) or Bytes
};
struct InParam;
}  // namespace detail

// A statement prepared from SQL with named parameters (":NAME", see sql_params.h).
// Values are bound by name (case-insensitive) and kept until set again, so a
// statement can run many times with some values changed; a parameter never set
// is NULL. Values travel as bound parameters; nothing is put into the SQL text.
// Text is UTF-8 here and CP932 on the connection.
class Statement final {
  public:
    Statement() noexcept;  // empty
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    bool isPrepared() const noexcept { return static_cast<bool>(stmt_); }
    bool hasParameter(std::string_view name) const;
    const std::vector<std::string>& parameterNames() const noexcept { return names_; }

    // Setters raise std::invalid_argument for a name the SQL does not have.
    void setInt(std::string_view name, std::int64_t value);
    void setString(std::string_view name, std::string_view utf8);  // sent as CP932
    void setAmount(std::string_view name, util::Amount value);     // 1/10000 yen
    void setDouble(std::string_view name, double value);
    // Days since 1899-12-30; setDate drops the time of day, setTimestamp keeps it
    // (to 1/10000 s).
    void setDate(std::string_view name, util::TDateTime value);
    void setTimestamp(std::string_view name, util::TDateTime value);
    void setBool(std::string_view name, bool value);
    void setNull(std::string_view name);
    // Raw bytes: a blob for a BLOB parameter, the bytes unchanged for a text one.
    void setBlob(std::string_view name, std::string_view bytes);
    void clearParameters();  // every parameter back to NULL

    // Runs the statement (INSERT, UPDATE, DELETE, EXECUTE PROCEDURE, DDL) and
    // answers the number of rows it changed.
    std::uint64_t execute(Transaction& tra);
    // Opens a cursor on a SELECT. Only one cursor of a statement may be open.
    ResultSet openCursor(Transaction& tra);

    // For the wrapper's own use.
    Firebird::IStatement* handle() const noexcept { return stmt_.get(); }

  private:
    friend class Attachment;
    Statement(Firebird::IAttachment* att, Transaction& tra, std::string_view sql, int dialect);
    detail::ParamValue& slot(std::string_view name);
    void buildInput(Transaction& tra);

    detail::Ref<Firebird::IStatus> status_;
    detail::Ref<Firebird::IAttachment> att_;
    detail::Ref<Firebird::IStatement> stmt_;
    detail::Ref<Firebird::IMessageMetadata> described_;  // input as the server describes it
    detail::Ref<Firebird::IMessageMetadata> inMeta_;     // input as last sent
    std::vector<std::string> names_;                     // distinct names, upper case
    std::vector<detail::ParamValue> values_;             // per distinct name
    std::vector<unsigned> positionName_;                 // per '?': index into names_
    std::vector<detail::InParam> params_;                // per '?': type as last sent
    std::vector<unsigned char> inBuffer_;
};

}  // namespace ruvato::data::fb
