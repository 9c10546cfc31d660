/*
 * Joins the names from MissingHooks with commas into one std::logic_error message, so a program
 * that left any hook empty stops at once.
 */
#include "application/run_context.h"

#include <stdexcept>

namespace ruvato::application {

void TRunContext::RequireHooks() const {
    const std::vector<std::string> missing = MissingHooks();
    if (missing.empty())
        return;
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    throw std::logic_error("the program left hooks of its run empty: " + names);
}

}  // namespace ruvato::application
