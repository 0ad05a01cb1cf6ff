// What `cardivue view ... --view table` can do with the Table View before its picture is taken: Select
// All, the host's Copy into a file, the "Export..." and "Add to Ledgerix" buttons, and the run's Ledgerix
// preloaded from and written to CSV files.
#pragma once

#include "host/cli/CardivueSession.h"
#include "host/cli/OutputFiles.h"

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

// DIR/ledgerix.csv.
std::filesystem::path LedgerixFile(const TableViewActions& actions);
// Names the actions' outputs (--copy, --export, the Ledgerix) in files, and --ledgerix-in in inputs.
void AddTableViewFiles(const TableViewActions& actions, OutputFiles& files, std::vector<RunFile>& inputs);

// Takes args[i] when it is one of the options above (advancing i past its value); false otherwise.
// UsageError for an empty file name.
bool ParseTableViewAction(const std::vector<std::string>& args, size_t& i, TableViewActions& actions);
// The options' lines of the help text.
const char* TableViewActionsUsage();

// Fills the session's Ledgerix from --ledgerix-in; CliError when the file cannot be read or does not fit.
void PreloadLedgerix(CardivueSession& session, const TableViewActions& actions);
// Runs the actions on the open Table View in the order Select All, Copy, Export, Add to Ledgerix, each file
// into its temporary file of files, telling out what each wrote. CliError when a file cannot be written,
// the export's among them: the module tells no failure of its own, so the host checks what it left.
void RunTableViewActions(CardivueSession& session, const OpenedView& view, const TableViewActions& actions,
                         OutputFiles& files, std::ostream& out);
// Writes DIR/ledgerix.csv into its temporary file of files; CliError when it cannot be written.
void WriteLedgerix(CardivueSession& session, const TableViewActions& actions, OutputFiles& files, std::ostream& out);

} // namespace cli
