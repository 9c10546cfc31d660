/*
 * Holds the fixed table of link editions, one row per product code; each row points at one of four
 * shared page lists and sets its period rule and flags. EditionFor finds a row by its exact code
 * with a linear search, and falls back to a row with the conditions pages and default rules.
 * PageName gives the wizard's internal page names, and PagesOf drops the file page for a called
 * run.
 */
#include "wizard/edition.h"

#include <algorithm>
#include <array>

namespace ruvato::wizard {

namespace {

using enum PageId;

// The rows keep spans into these arrays, so the arrays must live for the whole program.
constexpr PageId kDepreciationPages[] = {Introduction, Dataset, File, Summary};
constexpr PageId kConditionsPages[] = {Introduction, Dataset, Conditions, File, Summary};
constexpr PageId kEquityPages[] = {Introduction, Dataset, Conditions, Equity, File, Summary};
constexpr PageId kOverviewPages[] = {Introduction, Dataset, Conditions,
                                     OverviewForm, File,    Summary};

// Fields a row leaves out keep their defaults: PeriodRule::Free and every flag false.
const std::array<TEdition, 11> kEditions{{
    {.Code = "HJ",
     .Pages = kEquityPages,
     .Period = PeriodRule::HalfOrFullYear,
     .EquityStatement = true},
    {.Code = "HJ_G", .Pages = kDepreciationPages},
    {.Code = "SY",
     .Pages = kConditionsPages,
     .Period = PeriodRule::NoSettlementStart,
     .PeriodRange = true,
     .ConsumptionTax = true},
    {.Code = "UG", .Pages = kConditionsPages},
    {.Code = "UG_G", .Pages = kOverviewPages, .Period = PeriodRule::SettlementEnd},
    {.Code = "ST", .Pages = kConditionsPages, .IndividualsOnly = true, .IncomeChoice = true},
    {.Code = "ST_G", .Pages = kDepreciationPages, .IndividualsOnly = true, .TakesRounding = true},
    {.Code = "RC",
     .Pages = kEquityPages,
     .Period = PeriodRule::HalfOrFullYear,
     .EquityStatement = true},
    {.Code = "RC_G", .Pages = kDepreciationPages},
    {.Code = "GC",
     .Pages = kEquityPages,
     .Period = PeriodRule::HalfOrFullYear,
     .EquityStatement = true},
    {.Code = "GC_G", .Pages = kDepreciationPages},
}};

const TEdition kOutsideTheFamily{.Code = "", .Pages = kConditionsPages};

}  // namespace

std::string_view PageName(PageId id) {
    switch (id) {
        case Introduction:
            return "page1";
        case Dataset:
            return "page2";
        case Conditions:
            return "page3";
        case OverviewForm:
            return "page10";
        case Equity:
            return "page9";
        case File:
            return "page4";
        case Summary:
            return "page5";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

bool TEdition::Has(PageId page) const {
    return std::find(Pages.begin(), Pages.end(), page) != Pages.end();
}

// For example, the conditions list in a called run gives Introduction, Dataset, Conditions,
// Summary.
std::vector<PageId> TEdition::PagesOf(bool called) const {
    std::vector<PageId> pages;
    for (PageId page : Pages) {
        if (!(called && page == File))
            pages.push_back(page);
    }
    return pages;
}

std::span<const TEdition> Editions() {
    return kEditions;
}

// The comparison is exact and case-sensitive, and the first matching row wins.
const TEdition& EditionFor(std::string_view productCode) {
    for (const TEdition& edition : kEditions) {
        if (edition.Code == productCode)
            return edition;
    }
    return kOutsideTheFamily;
}

}  // namespace ruvato::wizard
