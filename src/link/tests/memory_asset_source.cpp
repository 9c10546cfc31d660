#include "link/tests/memory_asset_source.h"
