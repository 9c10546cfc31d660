#include "data/maintenance_tdm.h"

namespace ruvato::data {

bool TDMMaintenanceHost::ReopenDataset() {
    // The connection keeps its name and parameter lines while closed.
    if (dm_.IBDatabaseDAT().DatabaseName.empty()) {
        return false;
    }
    dm_.IBDatabaseDAT().Open();
    return true;
}

}  // namespace ruvato::data
