// What `cardivue view ... --view table` can do with the Table View before its picture is taken: Select
// All, the host's Copy into a file, the "Export..." and "Add to Ledgerix" buttons, and the run's Ledgerix
// preloaded from and written to CSV files.
#pragma once

#include "host/cli/CardivueSession.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct OpenedView;

struct TableViewActions {
    bool selectAll = false;                      // --select-all: the host's Select All
    std::optional<std::filesystem::path> copy;   // --copy FILE: the host's Copy; the clipboard text as UTF-8
    std::optional<std::filesystem::path> exported; // --export FILE: "Export..." with FILE chosen in its dialog
    bool addToLedgerix = false;                  // --add-to-ledgerix: the "Add to Ledgerix" button
    std::optional<std::filesystem::path> ledgerixIn; // --ledgerix-in FILE: the Ledgerix's first content
    std::filesystem::path output = "cardivue-out";    // --output DIR: DIR/ledgerix.csv at the end

    bool Any() const { return selectAll || copy || exported || addToLedgerix || ledgerixIn; }
};

// Takes args[i] when it is one of the options above (advancing i past its value); false otherwise.
// UsageError for an empty file name.
bool ParseTableViewAction(const std::vector<std::string>& args, size_t& i, TableViewActions& actions);
// The options' lines of the help text.
const char* TableViewActionsUsage();

// Fills the session's Ledgerix from --ledgerix-in; CliError when the file cannot be read or does not fit.
void PreloadLedgerix(CardivueSession& session, const TableViewActions& actions);
// Runs the actions on the open Table View in the order Select All, Copy, Export, Add to Ledgerix, telling
// out what each wrote. CliError when a file cannot be written.
void RunTableViewActions(CardivueSession& session, const OpenedView& view, const TableViewActions& actions,
                         std::ostream& out);
// Writes DIR/ledgerix.csv; CliError when it cannot be written.
void WriteLedgerix(CardivueSession& session, const TableViewActions& actions, std::ostream& out);

} // namespace cli
