#pragma once
// What one run of a program shares in the catalogue layer: the values of the
// dataset selection (SelectedDataset()).
#include "catalogue/acc_classes.h"
#include "util/bound_run.h"

namespace ruvato::datasel {

// Bound for its lifetime by a program's context or a test (util::TBoundRun).
class TCatalogueRun : public util::TBoundRun<TCatalogueRun> {
  public:
    TSelectedDataset Selected;
};

// The bound run; std::logic_error when none is bound.
TCatalogueRun& CurrentCatalogueRun();

}  // namespace ruvato::datasel
