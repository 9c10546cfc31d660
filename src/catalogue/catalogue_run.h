#pragma once
// What one run of a program shares in the catalogue layer: the values of the
// dataset selection (SelectedDataset()).
#include "catalogue/acc_classes.h"

namespace ruvato::datasel {

// Bound for its lifetime by a program's context (or a test); runs nest like the
// platform and data runs. Create and end runs on one thread.
class TCatalogueRun {
  public:
    TCatalogueRun();
    ~TCatalogueRun();
    TCatalogueRun(const TCatalogueRun&) = delete;
    TCatalogueRun& operator=(const TCatalogueRun&) = delete;

    TSelectedDataset Selected;

  private:
    TCatalogueRun* previous_;
};

// The bound run; std::logic_error when none is bound.
TCatalogueRun& CurrentCatalogueRun();

}  // namespace ruvato::datasel
