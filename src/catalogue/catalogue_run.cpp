/*
 * Gives the bound TCatalogueRun and its dataset selection, throwing std::logic_error when no run
 * is bound.
 */
#include "catalogue/catalogue_run.h"

#include <stdexcept>

namespace ruvato::datasel {

TCatalogueRun& CurrentCatalogueRun() {
    TCatalogueRun* run = TCatalogueRun::Bound();
    if (run == nullptr)
        throw std::logic_error("no run: the dataset selection is used outside a program's run");
    return *run;
}

TSelectedDataset& SelectedDataset() {
    return CurrentCatalogueRun().Selected;
}

}  // namespace ruvato::datasel
