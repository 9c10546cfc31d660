#pragma once
// The link editions as the wizard sees them: one row per product code with the
// pages it shows, the rules of its pages and the sections of its summary. The
// wizard takes the row of the export object's product code (EditionFor) once,
// when its window is made; a sister edition is a change of that code and of the
// export's identity, not of the wizard's code.
#include <span>
#include <string_view>
#include <vector>

namespace ruvato::wizard {

// The wizard's pages in their order.
enum class PageId {
    Introduction,  // "page1"
    Dataset,       // "page2"
    Conditions,    // "page3": calculation conditions with the period panel
    OverviewForm,  // "page10": form of the business overview
    Equity,        // "page9": statement of changes in equity
    File,          // "page4": the intermediate file
    Summary,       // "page5"
};

// The page's name inside the wizard ("page1" ... "page10").
std::string_view PageName(PageId id);

// What a click or Next does to the period on the conditions page.
enum class PeriodRule {
    Free,               // the panel's choice stands
    HalfOrFullYear,     // start fixed at the data start; the end becomes cell 7 or 15
    NoSettlementStart,  // a start on a settlement cell moves one cell back
    SettlementEnd,      // the end moves onto the settlement cell after its quarter
};

struct TEdition {
    std::string_view Code;
    // Pages in wizard order when started alone; a calling program's run has
    // no file page.
    std::span<const PageId> Pages;
    PeriodRule Period = PeriodRule::Free;
    // The period is a range the user drags; otherwise a click picks its end.
    bool PeriodRange = false;
    // Only individuals' datasets can be linked (the dataset page refuses others).
    bool IndividualsOnly = false;
    // The conditions page asks for the income kind and the breakdown
    // statements instead of the period.
    bool IncomeChoice = false;
    // The depreciation rounding rule is taken from the dataset.
    bool TakesRounding = false;
    // Consumption tax: no tax-mode group, the data-kind and restriction
    // sections of the summary, the period limits of the business prefix.
    bool ConsumptionTax = false;
    // The statement of changes in equity: the period comment and the
    // restriction section of the summary.
    bool EquityStatement = false;

    bool Has(PageId page) const;
    // The pages of a run: without the file page when `called`.
    std::vector<PageId> PagesOf(bool called) const;
};

// Every edition of the family, HJ ... GC_G.
std::span<const TEdition> Editions();
// The row of a product code; a code outside the family gets the common pages
// with the conditions page and none of the editions' rules.
const TEdition& EditionFor(std::string_view productCode);

}  // namespace ruvato::wizard
