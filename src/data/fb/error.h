#pragma once
// The one exception type of the database wrapper.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruvato::data::fb {

// A failure reported by the Firebird client or engine (or a value the wrapper
// could not convert, reported with Firebird's own codes). Every Firebird error
// of the wrapper surfaces as this type; misuse of the wrapper itself (unknown
// parameter or field name, a call on an empty handle) raises std::logic_error.
class Error : public std::runtime_error {
  public:
    // codes: the GDS codes of the status vector in order (first = primary).
    Error(std::string message, std::vector<std::int64_t> codes, int sqlCode);

    // First GDS code of the status vector (e.g. 335544345 lock conflict), 0 if none.
    std::int64_t gdsCode() const noexcept { return codes_.empty() ? 0 : codes_.front(); }
    // Every GDS code of the status vector, primary first.
    const std::vector<std::int64_t>& gdsCodes() const noexcept { return codes_; }
    bool hasCode(std::int64_t code) const noexcept;
    // SQLCODE derived from the status vector (e.g. -901, -913).
    int sqlCode() const noexcept { return sqlCode_; }
    // The formatted status text in UTF-8, one line per status entry.
    const std::string& message() const noexcept { return message_; }

  private:
    std::string message_;
    std::vector<std::int64_t> codes_;
    int sqlCode_;
};

// GDS codes the program tests for.
namespace gds {
inline constexpr std::int64_t kArithExcept = 335544321;  // numeric overflow / string truncation
inline constexpr std::int64_t kBadDbFormat = 335544323;  // file is not a valid database
inline constexpr std::int64_t kBadDbHandle = 335544324;
inline constexpr std::int64_t kBadDpbContent = 335544325;
inline constexpr std::int64_t kConvertError = 335544334;  // conversion error from string
inline constexpr std::int64_t kDeadlock = 335544336;
inline constexpr std::int64_t kIoError = 335544344;       // I/O error (missing file and the like)
inline constexpr std::int64_t kLockConflict = 335544345;  // lock conflict on no wait transaction
inline constexpr std::int64_t kUpdateConflict =
    335544451;                                            // update conflicts with concurrent update
inline constexpr std::int64_t kLogin = 335544472;         // user name and password not defined
inline constexpr std::int64_t kNetworkError = 335544721;  // unable to complete network request
inline constexpr std::int64_t kNetReadError = 335544726;  // error reading data from the connection
inline constexpr std::int64_t kNetWriteError = 335544727;  // error writing data to the connection
inline constexpr std::int64_t kLostDbConnection = 335544741;
inline constexpr std::int64_t kUniqueKeyViolation = 335544665;
inline constexpr std::int64_t kAttShutdown = 335544856;  // connection shutdown
inline constexpr std::int64_t kStringTruncation = 335544914;

// True for the codes by which a broken connection to a server shows.
bool IsConnectionLost(std::int64_t code) noexcept;
}  // namespace gds

}  // namespace ruvato::data::fb
