// `cardivue view` and `cardivue print`: a recording analysed as `analyse` analyses it, one of the module's
// views opened through its menu command, and then the view saved as a PNG picture of its client area, or
// printed into a PDF file through the host's Print as its menu sends it.
#pragma once

#include "host/cli/AnalyseOptions.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/TableViewActions.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

// A module view by the name the commands take.
struct ViewKindEntry {
    const char* name;          // "averaging", ...
    const wchar_t* menuPath;   // the document's menu item that opens it
};

// The entry of name; null for a name that is none.
const ViewKindEntry* FindViewKind(const std::string& name);
// "classifier, averaging, qt-rr, qt-time, rr-time, waterfall, table"
std::string ViewKindNames();

struct ViewOptions {
    bool help = false;
    bool print = false; // `print`: --pdf; `view`: --png and --size
    std::optional<std::filesystem::path> recording;
    std::optional<int> channel;
    std::string kind;
    std::filesystem::path png;
    std::filesystem::path pdf;
    int width = 800; // the view's client area
    int height = 600;
    // --ui-language ID: the host's user-interface language setting for the run.
    std::optional<LANGID> uiLanguage;
    // `view --view table`: the table's actions and the run's Ledgerix.
    TableViewActions table;
    bool tableOptionGiven = false;
};

// Parses the arguments after "view" (print false) or "print". UsageError naming the argument and the problem.
ViewOptions ParseViewOptions(const std::vector<std::string>& args, bool print);
const char* ViewUsage(bool print);

// An open module view: its host frame, its window and its document view (no reference).
struct OpenedView {
    HWND frame = nullptr;
    HWND window = nullptr;
    IUnknown* docView = nullptr;
};

// Runs the view's menu command on the document, pumps (unless pump is false: the caller's next pump, after
// it sized the view, then runs the view's first messages and paint), and answers the view it opened.
// CliError when no view opened.
OpenedView OpenModuleView(CardivueSession& session, ICustomDocument2* document, const ViewKindEntry& kind,
                          bool pump = true);
// The open module view whose frame is frame, or whose frame holds window; empty when none.
std::optional<OpenedView> OpenViewOf(HWND window);
// Sizes the frame so that the view's client area is width x height, then pumps.
void SizeModuleView(CardivueSession& session, const OpenedView& view, int width, int height);
// The host's commands as its menu sends them to the active view.
inline constexpr HostId kHostCopyMessage = 0x80010008u;
inline constexpr HostId kHostPrintMessage = 0x8001000bu;
inline constexpr HostId kHostSelectAllMessage = 0x8001000eu;

// Prints the view as the host's Print command does into the PDF file pdf: the pages written. CliError naming
// what (for example "the averaging view") when nothing could be printed or written.
int PrintViewToPdf(CardivueSession& session, const OpenedView& view, const std::filesystem::path& pdf,
                   const std::string& what);
// Sends the host message id to the view as the host's menu sends it (Print, Print Preview, Copy), then pumps.
void SendViewMessage(CardivueSession& session, const OpenedView& view, HostId id);

// Runs the command; the summary goes to out.
void RunView(const ViewOptions& options, std::ostream& out);

// `cardivue view ARGS` and `cardivue print ARGS`: the exit code.
int ViewMain(const std::vector<std::string>& args, bool print);

} // namespace cli
