#pragma once
// EDataExportError: the one exception by which an export reports failure.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ruvato::link {

// Codes of the export errors.
inline constexpr std::int32_t kExportNoAcquisitionDate = 4;  // an asset without acquisition date
inline constexpr std::int32_t kExportLifeOutOfRange = 5;     // useful life not in the rate tables
inline constexpr std::int32_t kExportAmountOverflow = 6;     // an amount beyond the 64-bit range
inline constexpr std::int32_t kExportReadFailed = 7;         // reading the assets failed
inline constexpr std::int32_t kExportUnwritableText = 8;     // a text XML cannot carry
inline constexpr std::int32_t kExportNoAssets = 16;          // nothing to export (information)
inline constexpr std::int32_t kExportUnknownPrefix = 256;    // header of an unknown business

class EDataExportError : public std::runtime_error {
  public:
    // message: the first line shown to the user (UTF-8); detail: a second line, may be empty.
    EDataExportError(const std::string& message, std::int32_t code, std::string detail = {})
        : std::runtime_error(message), Code(code), Detail(std::move(detail)) {}

    std::int32_t Code;
    std::string Detail;
};

}  // namespace ruvato::link
