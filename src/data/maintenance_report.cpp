// The error report of the maintenance operations: the data layer's own report
// (log, explanation, reconnection) and its error box with detail.
#include "data/db_error.h"
#include "data/maintenance.h"

namespace ruvato::data {

void ReportMaintenanceError(const fb::Error& error, std::string_view place,
                            std::string_view message, bool reconnect) {
    try {
        ReportDatabaseError(error, place, message, reconnect);
    } catch (...) {
    }
}

void ShowMaintenanceError(std::string_view message, std::string_view detail) {
    try {
        ShowErrorWithDetail(message, detail);
    } catch (...) {
    }
}

}  // namespace ruvato::data
