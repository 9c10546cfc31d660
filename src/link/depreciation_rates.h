#pragma once
// Statutory declining-balance rate tables, indexed by the useful life in years.
#include <optional>

#include "util/amount.h"

namespace ruvato::link {

// One row of a declining-balance rate table: the revised rate (改定償却率) and the
// guarantee rate (保証率), in 1/100000 units.
struct TDecliningRates {
    util::Rate Revised = 0;
    util::Rate Guarantee = 0;
};

enum class TDecliningTable {
    k250,  // 250 % method, assets acquired 2007-04-01 to 2012-03-31
    k200,  // 200 % method, assets acquired from 2012-04-01
};

inline constexpr int kMinTableLife = 0;
inline constexpr int kMaxTableLife = 100;

// The row of the table for a useful life of 0 to 100 years; nullopt for any other
// life (the tables have no such row). Lives 0 to 2 give zero rates.
std::optional<TDecliningRates> DecliningRates(TDecliningTable table, int life);

}  // namespace ruvato::link
