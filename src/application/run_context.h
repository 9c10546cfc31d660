#pragma once
// TRunContext: everything one run of a program shares, gathered in one object.
// Each program's main creates it, fills its hooks and hands it down; the layers
// read their part of it (the settings, the data module, the selection) while it
// is bound, which is from its construction to its end.
#include <string>
#include <vector>

#include "catalogue/catalogue_run.h"
#include "data/data_run.h"
#include "platform/app_settings.h"

namespace ruvato::application {

class TRunContext {
  public:
    TRunContext() = default;
    TRunContext(const TRunContext&) = delete;
    TRunContext& operator=(const TRunContext&) = delete;

    // Declared in the order of the layers: the settings outlive the data module,
    // whose connections may still report while they close.
    platform::TPlatformRun Platform;
    data::TDataRun Data;
    datasel::TCatalogueRun Catalogue;

    // The names of the hooks the program left empty.
    std::vector<std::string> MissingHooks() const { return Data.MissingHooks(); }
    // std::logic_error naming the empty hooks; a program calls it once it has
    // filled them, before the run touches a dataset.
    void RequireHooks() const;
};

}  // namespace ruvato::application
