#pragma once
// The failure rule of the operations that report: a Firebird error goes to
// ReportDatabaseError with the operation's place ("TDM.<operation>") and its
// message, any other error is shown with the message and its text, and the
// operation answers its failure value. Not for use outside data/.
#include <exception>
#include <string_view>
#include <utility>

#include "data/db_error.h"
#include "data/fb/error.h"

namespace ruvato::data {

template <class Result, class Body>
Result ReportOnFailure(std::string_view place, std::string_view message, Result failed,
                       Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, place, message, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(message, e.what());
    }
    return failed;
}

template <class Body>
void ReportOnFailure(std::string_view place, std::string_view message, Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (const fb::Error& e) {
        ReportDatabaseError(e, place, message, true);
    } catch (const std::exception& e) {
        ShowErrorWithDetail(message, e.what());
    }
}

}  // namespace ruvato::data
