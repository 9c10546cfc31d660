#include "catalogue/catalogue_run.h"

#include <atomic>
#include <stdexcept>

namespace ruvato::datasel {

namespace {
std::atomic<TCatalogueRun*> g_run{nullptr};
}  // namespace

TCatalogueRun::TCatalogueRun() : previous_(g_run.exchange(this, std::memory_order_acq_rel)) {}

TCatalogueRun::~TCatalogueRun() {
    g_run.store(previous_, std::memory_order_release);
}

TCatalogueRun& CurrentCatalogueRun() {
    TCatalogueRun* run = g_run.load(std::memory_order_acquire);
    if (run == nullptr)
        throw std::logic_error("no run: the dataset selection is used outside a program's run");
    return *run;
}

TSelectedDataset& SelectedDataset() {
    return CurrentCatalogueRun().Selected;
}

}  // namespace ruvato::datasel
