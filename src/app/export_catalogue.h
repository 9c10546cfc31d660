#pragma once
// The catalogue commands of ruvato-export: --list (a table, or JSON with
// --json) and --all --out-dir DIR, both for the operator of --operator, logged
// on by the wizard's logon rule, and over the datasets of that operator's group
// that the data selection offers for this edition.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/acc_classes.h"

namespace ruvato::exportcmd {

struct TCatalogueOptions {
    bool list = false;         // --list
    bool json = false;         // --json
    bool all = false;          // --all
    std::string operatorCode;  // --operator CODE
    std::string passwordFile;  // --password-file FILE
    bool Any() const {
        return list || json || all || !operatorCode.empty() || !passwordFile.empty();
    }
};

// Takes argv[i] when it is one of the catalogue options, with its value (i then
// stands on the value). `taken` tells whether it was one. False: the error was set.
bool TakeCatalogueOption(int argc, char** argv, int& i, TCatalogueOptions& options, bool& taken,
                         std::string& error);

// The catalogue options together with the rest of the command line: --list
// (with --json) or --all with --out-dir, always with --operator, never with
// dataset folders or --out. False: the error was set.
bool CheckCatalogueCommand(const TCatalogueOptions& options, bool out, bool outDir, bool folders,
                           std::string& error);

// The operator's password: the first line of --password-file, else asked on
// the terminal (not echoed) when standard input is one. False: the error was set.
bool ReadOperatorPassword(const TCatalogueOptions& options, std::string& password,
                          std::string& error);

// The logon of the operator against the system database of the product ini's
// last place kind (stand-alone or client/server, as the wizard's logon dialog
// opens), once the data module exists. False: refused (the reason was shown).
// `password` is wiped.
bool LogOnOperator(const std::string& code, std::string& password);
// Takes back the logon record of a logged-on operator.
void LogOffOperator();

// A dataset of the catalogue as the commands see it.
struct TCatalogueDataset {
    datasel::TDataListRec Row;
    bool Offered = false;  // the data selection offers it for this edition
    std::string Hidden;    // why it is not offered
};

// The datasets (named slots) of the logged-on operator's group in the list's
// order, each with whether the data selection offers it for an edition of
// `selectionKind` and data version `dataVersionMajor`. nullopt: the catalogue
// could not be read (the reason was shown).
std::optional<std::vector<TCatalogueDataset>> ReadCatalogue(int selectionKind,
                                                            const std::string& dataVersionMajor);

void PrintCatalogueTable(const std::vector<TCatalogueDataset>& datasets, std::ostream& out);
void PrintCatalogueJson(const std::vector<TCatalogueDataset>& datasets, std::ostream& out);

// One dataset of --all: its folder and the file it is written to.
struct TCatalogueJob {
    std::filesystem::path Folder;
    std::filesystem::path Target;
};

// The offered datasets as files of `outDir` named by their codes. A code that
// cannot name a file (empty, ".", "..", a separator or control character) or
// that an earlier dataset took already is reported on standard error and the
// dataset left out: `refused` is then set.
std::vector<TCatalogueJob> PlanCatalogueJobs(const std::vector<TCatalogueDataset>& datasets,
                                             const std::filesystem::path& outDir, bool& refused);

}  // namespace ruvato::exportcmd
