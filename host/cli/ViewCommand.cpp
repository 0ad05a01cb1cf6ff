/*
 * Turns the arguments of `view` and `print` into a ViewOptions, analyses a recording in a host
 * session, opens one view through its menu path and writes that view as a PNG or a PDF. ViewMain
 * parses and then calls RunView, which drives the rest in a fixed order: output files are checked,
 * the module is loaded, the recording is opened and analysed, the view is opened, its outputs are
 * written to temporary files, and those are committed last. Views are found through the
 * framework's exported view count and view lookup. Failures travel as exceptions, so a step that
 * throws skips the commit and the summary.
 */
#include "host/cli/ViewCommand.h"

#include "host/cli/SettingsOptions.h"

#include "host/app/HostApplication.h"
#include "host/app/HostPrintService.h"
#include "host/app/HostStartup.h"
#include "host/cli/AnalyseCommand.h"
#include "host/cli/CliError.h"
#include "host/cli/SettingsOptions.h"
#include "host/framework/HfwTestHooks.h"
#include "host/recording/RecordingError.h"
#include "platform/com/ClassObjects.h"
#include "platform/gdi/Snapshot.h"
#include "platform/hostsdk/HostSdk.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include "host/cli/Interrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace cli {

namespace {

// Menu paths list the levels from the menu down to the item, separated by '|'; '&' marks the
// mnemonic letter as in Win32 menu texts. RunView takes this item when no settings option was
// given.
constexpr wchar_t kAnalyzeChannelItem[] = L"Cardivue|A&nalyze Channel";
constexpr int kLargestSide = 8192;

// The menu items of the document that open each view.
constexpr ViewKindEntry kViewKinds[] = {
    {"classifier", L"Cardivue|&Beat Classifier View"},
    {"averaging", L"Cardivue|&Averaging View"},
    {"qt-rr", L"Cardivue|Analysis &Plots|&QT/RR Plot"},
    {"qt-time", L"Cardivue|Analysis &Plots|Q&T/Time Plot"},
    {"rr-time", L"Cardivue|Analysis &Plots|&RR/Time Plot"},
    {"waterfall", L"Cardivue|Analysis &Plots|&Waterfall Plot"},
    {"table", L"Cardivue|&Table View"},
};

// "WxH" with each side 1..8192.
void ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    auto side = [&](const std::string& part) {
        // Only digits pass, so signs, spaces and a second 'x' are refused: "800x600x2" splits into
        // "800" and "600x2", and the latter fails here. Five digits at most also keep std::stoi
        // from overflowing before the range check below.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("--size: '" + hostrec::Echoed(text) + "' is not WIDTHxHEIGHT");
        const int value = std::stoi(part);
        if (value < 1 || value > kLargestSide)
            throw UsageError("--size: each side is 1 to " + std::to_string(kLargestSide) + " pixels, not " + part);
        return value;
    };
    // This has to come before the split. With npos, x + 1 wraps to 0 and both substrings would be
    // the whole text, so "800" would pass as 800x800.
    if (x == std::string::npos)
        throw UsageError("--size: '" + hostrec::Echoed(text) + "' is not WIDTHxHEIGHT");
    width = side(text.substr(0, x));
    height = side(text.substr(x + 1));
}

// A language id, hexadecimal after "0x" or decimal, 1 to 0xFFFF.
LANGID ParseLanguage(const std::string& text)
{
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const std::string digits = hex ? text.substr(2) : text;
    const char* allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    // Five digits at most fit an unsigned long in either base (0xFFFFF or 99999), so std::stoul
    // cannot overflow and the range check below sees the true value. A bare "0x" leaves no digits
    // and is refused here. For example, "0x411" leaves "411", which base 16 reads as 1041.
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of(allowed) != std::string::npos)
        throw UsageError("--ui-language: '" + hostrec::Echoed(text) + "' is not a language id (such as 0x411)");
    const unsigned long value = std::stoul(digits, nullptr, hex ? 16 : 10);
    if (value == 0 || value > 0xFFFF)
        throw UsageError("--ui-language: " + hostrec::Echoed(text) + " is not 1 to 0xFFFF");
    return static_cast<LANGID>(value);
}

// Accepts plain digits only, so the result is 0 to 999999 and never negative. Whether the
// recording has such a channel cannot be known here; RunView passes the number to
// CheckChannelOption once the recording is open.
int ParseChannel(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("--channel: '" + hostrec::Echoed(text) + "' is not a channel number");
    return std::stoi(text);
}

// Whether the file's last bytes hold the PDF end-of-file marker.
bool EndsWithPdfTrailer(const std::filesystem::path& file)
{
    // Opening with ate puts the position at the end, so tellg gives the file's size, or -1 when
    // the file could not be opened.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size <= 0)
        return false;
    // A file shorter than 64 bytes is read whole, so the seek below never goes before its start.
    const std::streamoff tail = std::min<std::streamoff>(size, 64);
    std::string last(static_cast<size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(last.data(), tail);
    // A short read sets the stream's fail state and counts as no marker. The marker may stand
    // anywhere in the tail, so a line end after it does no harm.
    return in && last.find("%%EOF") != std::string::npos;
}

// The view's window: the frame's first child.
HWND ViewWindowOf(HWND frame) { return GetWindow(frame, GW_CHILD); }

} // namespace

// The match is exact and case-sensitive. The pointer leads into the constant table, so it stays
// valid for the whole run and the caller must not free it.
const ViewKindEntry* FindViewKind(const std::string& name)
{
    for (const ViewKindEntry& entry : kViewKinds)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Joins the names in table order, so a view added to the table shows up in the error messages by
// itself. The help texts in ViewUsage spell the names out and need their own edit.
std::string ViewKindNames()
{
    std::string names;
    for (const ViewKindEntry& entry : kViewKinds)
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    return names;
}

// Each argument is tried against the known options first, then refused if it starts with '-', and
// otherwise taken as the recording. Options of the other command fail their test on print and so
// end as unknown: `print --png x` is refused that way. Checks that need the whole command line
// wait until after the loop, which lets the options come in any order.
ViewOptions ParseViewOptions(const std::vector<std::string>& args, bool print)
{
    ViewOptions options;
    options.print = print;
    bool haveKind = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a bad argument later on the line is still an error.
            options.help = true;
        } else if (IsOption(arg, "--view")) {
            options.kind = OptionValue(args, i, "--view");
            if (FindViewKind(options.kind) == nullptr)
                throw UsageError("--view: unknown view '" + hostrec::Echoed(options.kind) + "' (one of " +
                                 ViewKindNames() + ")");
            haveKind = true;
        } else if (IsOption(arg, "--channel")) {
            options.settings.channel = ParseChannel(OptionValue(args, i, "--channel"));
        } else if (IsOption(arg, "--preset")) {
            options.settings.preset = OptionValue(args, i, "--preset");
        } else if (IsOption(arg, "--set")) {
            options.settings.assignments.push_back(ParseSettingsAssignment(OptionValue(args, i, "--set")));
        } else if (IsOption(arg, "--ui-language")) {
            options.uiLanguage = ParseLanguage(OptionValue(args, i, "--ui-language"));
        } else if (!print && IsOption(arg, "--png")) {
            options.png = OptionValue(args, i, "--png");
            if (options.png.empty())
                throw UsageError("--png: the file name is empty");
        } else if (!print && IsOption(arg, "--size")) {
            ParseSize(OptionValue(args, i, "--size"), options.width, options.height);
        } else if (print && IsOption(arg, "--pdf")) {
            options.pdf = OptionValue(args, i, "--pdf");
            if (options.pdf.empty())
                throw UsageError("--pdf: the file name is empty");
        } else if (!print && ParseTableViewAction(args, i, options.table)) {
            options.tableOptionGiven = true;
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" is refused here too. A recording whose name starts with a dash has to be
            // given with a path before it, such as "./-name".
            throw UsageError("unknown option '" + hostrec::Echoed(arg) + "'");
        } else {
            // The dash test above lets an empty argument through, because it must not look at the
            // first character of an empty string.
            if (arg.empty())
                throw UsageError("the recording's file name is empty");
            if (options.recording)
                throw UsageError("more than one recording given ('" + options.recording->string() + "' and '" +
                                 arg + "')");
            options.recording = arg;
        }
    }
    // Help needs neither a view nor an output file, so it returns before the required options are
    // checked.
    if (options.help)
        return options;
    if (!haveKind)
        throw UsageError("no view given (--view KIND, one of " + ViewKindNames() + ")");
    if (!print && options.png.empty())
        throw UsageError("no picture file given (--png FILE)");
    // Checked only now because --view may follow the table options: `--copy --view table` is
    // valid.
    if (options.tableOptionGiven && options.kind != "table")
        throw UsageError("--select-all, --copy, --export, --add-to-ledgerix, --ledgerix-in and --output go with "
                         "--view table");
    if (print && options.pdf.empty())
        throw UsageError("no PDF file given (--pdf FILE)");
    return options;
}

const char* ViewUsage(bool print)
{
    // The texts are function statics, built once, so the returned c_str() pointers stay valid
    // after the call.
    static const std::string printText =
        std::string("usage: cardivue print [RECORDING] --view KIND --pdf FILE [--channel N] [--preset NAME]\n"
                    "       [--set NAME=VALUE]... [--ui-language ID]\n"
                    "\n"
                    "Analyses the recording (the generator's demo recording without one) as analyse does, opens\n"
                    "the view through its menu command and prints it as the host's Print command does, into\n"
                    "the PDF file FILE, titled with the printout's title.\n"
                    "\n"
                    "  --view KIND       classifier, averaging, qt-rr, qt-time, rr-time, waterfall or table\n"
                    "  --pdf FILE        the PDF file to write\n"
                    "  --channel N       the analysed channel (0-based, chosen in the Settings dialog)\n"
                    "  --ui-language ID  the host's user-interface language (such as 0x411; default 0x409)\n"
                    "  --help            this text\n") +
        SettingsUsage();
    if (print)
        return printText.c_str();
    static const char* const view =
        "usage: cardivue view [RECORDING] --view KIND --png FILE [--size WxH] [--channel N]\n"
        "       [--preset NAME] [--set NAME=VALUE]... [--ui-language ID]\n"
        "\n"
        "Analyses the recording (the generator's demo recording without one) as analyse does, opens\n"
        "the view through its menu command and saves a picture of it as the PNG file FILE. The Table\n"
        "View's run also writes its Ledgerix as DIR/ledgerix.csv.\n"
        "\n"
        "  --view KIND       classifier, averaging, qt-rr, qt-time, rr-time, waterfall or table\n"
        "  --png FILE        the picture to write\n"
        "  --size WxH        the view's client area in pixels (default 800x600, 1 to 8192 each)\n"
        "  --channel N       the analysed channel (0-based, chosen in the Settings dialog)\n"
        "  --ui-language ID  the host's user-interface language (such as 0x411; default 0x409)\n"
        "  --help            this text\n";
    static const std::string text = std::string(view) + SettingsUsage() + TableViewActionsUsage();
    return text.c_str();
}

// Detects the new view by comparing the framework's view count before and after the menu command,
// and takes the last index as the new one: with 2 views before and 3 after, it asks for index 2.
// The size is optional; printing passes none.
OpenedView OpenModuleView(CardivueSession& session, ICustomDocument2* document, const ViewKindEntry& kind,
                          std::optional<SIZE> size)
{
    const auto count = FrameworkExport<HfwViewCountProc>(HfwViewCountName);
    const auto view = FrameworkExport<HfwViewProc>(HfwViewName);
    const ULONG before = count();
    // The view opens at the size asked for: it is laid out and painted once, at that size.
    struct FrameSize {
        explicit FrameSize(std::optional<SIZE> size)
            : set(FrameworkExport<HfwSetViewFrameClientSizeProc>(HfwSetViewFrameClientSizeName))
        {
            if (size)
                set(size->cx, size->cy);
        }
        // Clears the size on every way out of the function, including a throw, so that it does not
        // carry over to views opened later. The guard lives until the function returns, which
        // keeps the size in force during the pump.
        ~FrameSize() { set(0, 0); }
        HfwSetViewFrameClientSizeProc set;
    } frameSize(size);
    session.Host().RunMenuCommand(document, kind.menuPath);
    session.Pump();
    // Counted after the pump, so a view that opens while messages are being handled is still seen.
    const ULONG after = count();
    if (after <= before)
        throw CliError(std::string("the ") + kind.name + " view did not open");
    OpenedView opened;
    // A null docView is accepted here; SendViewMessage checks for it when it needs one.
    if (FAILED(view(after - 1, &opened.frame, &opened.docView, nullptr)) || opened.frame == nullptr)
        throw CliError(std::string("the host has no frame of the ") + kind.name + " view");
    opened.window = ViewWindowOf(opened.frame);
    if (opened.window == nullptr)
        throw CliError(std::string("the ") + kind.name + " view has no window");
    return opened;
}

// Walks from the window up through its parents and compares each with the frames of all open
// views, so any window inside a view leads to the nearest enclosing frame. The result's window can
// be null when that frame has no child, because it is not checked here as OpenModuleView does.
std::optional<OpenedView> OpenViewOf(HWND window)
{
    const auto count = FrameworkExport<HfwViewCountProc>(HfwViewCountName);
    const auto view = FrameworkExport<HfwViewProc>(HfwViewName);
    for (HWND at = window; at != nullptr; at = GetParent(at))
        for (ULONG i = 0; i < count(); ++i) {
            OpenedView opened;
            if (SUCCEEDED(view(i, &opened.frame, &opened.docView, nullptr)) && opened.frame == at) {
                opened.window = ViewWindowOf(opened.frame);
                return opened;
            }
        }
    return std::nullopt;
}

void PlaceModuleView(const OpenedView& view, int width, int height)
{
    // The frame around a client area of the view's size, the view filling it.
    RECT frame{};
    RECT client{};
    GetWindowRect(view.frame, &frame);
    GetClientRect(view.frame, &client);
    // The frame's borders and caption are its window size less its client size, and the wanted
    // size goes on top. A frame of 816x639 around a client area of 800x600, asked for 1024x768,
    // becomes 1040 by 807. A client rectangle starts at 0,0, so right and bottom are its width and
    // height.
    const int frameWidth = frame.right - frame.left - client.right + width;
    const int frameHeight = frame.bottom - frame.top - client.bottom + height;
    // SWP_NOMOVE keeps the frame where it is. The call below leaves that flag out on purpose of
    // its zeros: the view goes to the top left corner of the frame's client area.
    SetWindowPos(view.frame, nullptr, 0, 0, frameWidth, frameHeight, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(view.window, nullptr, 0, 0, width, height, SWP_NOZORDER);
}

// Measures again after the pump, since handling the messages may change the layout, and throws if
// the view did not keep the exact size. RunView relies on this when it reports the picture's
// dimensions.
void SizeModuleView(CardivueSession& session, const OpenedView& view, int width, int height)
{
    PlaceModuleView(view, width, height);
    session.Pump();
    RECT client{};
    GetClientRect(view.window, &client);
    if (client.right != width || client.bottom != height)
        throw CliError("the view cannot be sized to " + std::to_string(width) + "x" + std::to_string(height) +
                       " (it has " + std::to_string(client.right) + "x" + std::to_string(client.bottom) + ")");
}

// Fetches the framework's class registry, gets a message creator from it, makes the message and
// hands it to the view's IMessageHandler. Each interface obtained on the way is released here,
// also on the paths that throw; view.docView is borrowed and is not released.
void SendViewMessage(CardivueSession& session, const OpenedView& view, HostId id)
{
    IMessageCreator* creator = nullptr;
    {
        // Both lookups share this out pointer. If either fails, creator stays null, and the one
        // check after the block covers both.
        void* out = nullptr;
        IClassRegistry* registry = nullptr;
        if (SUCCEEDED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IClassRegistry, &out)) &&
            out != nullptr) {
            registry = static_cast<IClassRegistry*>(out);
            out = nullptr;
            if (SUCCEEDED(registry->GetObject(HostServiceId::MessageCreator, IID_IMessageCreator, &out)))
                creator = static_cast<IMessageCreator*>(out);
            registry->Release();
        }
    }
    if (creator == nullptr)
        throw CliError("the host framework has no message creator");
    IMessage* message = nullptr;
    const HRESULT made = creator->CreateMessage(id, 0, 0, 0, 0, nullptr, &message);
    // The creator is done once the message is made, so it is released before the result is looked
    // at and the throw below has nothing left to free.
    creator->Release();
    if (FAILED(made) || message == nullptr)
        throw CliError("the host cannot make its message " + std::to_string(id));
    void* handler = nullptr;
    if (view.docView == nullptr || FAILED(view.docView->QueryInterface(IID_IMessageHandler, &handler)) ||
        handler == nullptr) {
        message->Release();
        throw CliError("the view takes no host messages");
    }
    // The handler's result is not looked at, so a normal return means only that the message was
    // delivered. PrintViewToPdf therefore judges a print by the service's job list.
    static_cast<IMessageHandler*>(handler)->HandleMessage(message);
    static_cast<IMessageHandler*>(handler)->Release();
    message->Release();
    session.Pump();
}

// Points the print service at a temporary file, sends the view the Print message and then works
// out from the job list, the page count and errno what happened. The checks run from the most
// specific cause to the most general, so the error names the best reason known. The finished file
// is only marked as written here; RunView commits it.
int PrintViewToPdf(CardivueSession& session, const OpenedView& view, OutputFiles& files,
                   const std::filesystem::path& pdf, const std::string& what)
{
    HostApplication* application = CurrentHostApplication();
    if (application == nullptr)
        throw CliError("the host has no application object");
    HostPrintService& service = application->PrintService();
    const std::string failed = "cannot print " + what + " into " + pdf.string() + ": ";
    VARIANT_BOOL canPrint = VARIANT_FALSE;
    service.CanPrint(&canPrint);
    if (canPrint == VARIANT_FALSE)
        throw CliError(failed + "the host has no printer");
    const std::filesystem::path temporary = files.Temporary(pdf);
    if (!service.OpenOutput(temporary.string()))
        throw CliError(failed + "another print output is open");
    // The job list may already hold earlier jobs, so a new one is recognised by the list growing.
    const size_t jobsBefore = service.Jobs().size();
    // Ctrl-C stops the print at the end of its page.
    service.SetPageCheck([] { return !InterruptPending(); });
    // Cleared so that a value found after the print does not stem from an earlier call.
    errno = 0;
    try {
        SendViewMessage(session, view, kHostPrintMessage);
    } catch (...) {
        // The page check and the open output belong to the service, which outlives this call, so
        // both are undone before the exception goes on.
        service.SetPageCheck({});
        service.CloseOutput();
        throw;
    }
    service.SetPageCheck({});
    const bool printed = service.Jobs().size() > jobsBefore;
    // Copied, so the result does not depend on the service's list once the output is closed. If
    // the view started several jobs, the last one counts.
    const HostPrintService::Job job = printed ? service.Jobs().back() : HostPrintService::Job{};
    const int pages = service.CloseOutput();
    // Read straight after CloseOutput, before other calls can overwrite it, so a failure while
    // finishing the file is covered too.
    const int cause = errno;
    // Comes before the job's result is judged, because a print stopped by Ctrl-C would otherwise
    // be reported as a failed printout.
    ThrowIfInterrupted();
    if (!printed)
        throw CliError(failed + "the view started no print job");
    // A page that could not be written fails its job with the system's reason left behind.
    const bool writeFailed = cause == EFBIG || cause == ENOSPC || cause == EDQUOT || cause == EIO;
    if (FAILED(job.result) && job.result != E_ABORT && writeFailed)
        throw CliError("cannot write " + pdf.string() + ": " + std::strerror(cause));
    if (FAILED(job.result)) {
        char code[16];
        // The cast to unsigned prints the usual eight-digit form of a failure code, for example
        // 0x80004005 for E_FAIL.
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(job.result));
        // job.pages is taken as the pages finished, so with 2 of them the failure is reported on
        // page 3.
        throw CliError(failed + "the printout failed on page " + std::to_string(job.pages + 1) + " (error " + code +
                       "); nothing was printed");
    }
    if (pages < 0)
        throw CliError("cannot write " + pdf.string() + ": " +
                       (cause != 0 ? std::string(std::strerror(cause)) : std::string("the PDF could not be finished")));
    if (pages == 0)
        throw CliError(failed + "the printout made no pages");
    // The PDF writer does not see every failed write (a write held back until the file is closed): a
    // complete file ends with its end-of-file marker.
    if (!EndsWithPdfTrailer(temporary))
        throw CliError("cannot write " + pdf.string() + ": " +
                       (cause != 0 ? std::string(std::strerror(cause)) : std::string("the PDF file is incomplete")));
    // Reached only when the job succeeded, made at least one page and left a file with its end
    // marker.
    files.Written(pdf, true);
    return pages;
}

void RunView(const ViewOptions& options, std::ostream& out)
{
    // Dereferenced without a test: options.kind must be a name that ParseViewOptions accepted.
    const ViewKindEntry& kind = *FindViewKind(options.kind);
    AnalyseOptions analysis;
    analysis.recording = options.recording;
    // Errors from here up to the try block leave as they are, and the program's top level reports
    // them.
    const RecordingSource source = OpenRecordingFile(analysis);
    CheckRecording(*source.recording, source.label);
    CheckChannelOption(options.settings.channel, *source.recording);

    // Every file of the run, checked before anything runs.
    const bool table = !options.print && options.kind == "table";
    OutputFiles files;
    // A copy, because AddTableViewFiles may extend the list for the table's run.
    std::vector<RunFile> inputs = source.files;
    if (options.print)
        files.Add(options.pdf, "--pdf");
    else
        files.Add(options.png, "--png");
    if (table)
        AddTableViewFiles(options.table, files, inputs);
    files.Check(inputs);
    // Comes after the check, so a run refused there has not created the folder.
    if (table)
        CreateOutputFolder(options.table.output);

    CardivueSession session;
    std::ostringstream summary;
    CommentCounts counts;
    try {
        session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
        // Set before the recording and its document are opened, so the analysis and the view
        // already run under the chosen language.
        if (options.uiLanguage) {
            HostApplication* application = CurrentHostApplication();
            if (application == nullptr)
                throw CliError("the host has no application object");
            application->SetUILanguage(*options.uiLanguage);
        }
        session.OpenRecording(source.recording);
        if (table)
            PreloadLedgerix(session, options.table);
        session.OpenEcgDocument();
        ICustomDocument2* ecg = session.EcgDocument();
        // The Settings dialog's OK runs the analysis with the values the options put in.
        if (options.settings.Any())
            RunSettingsDialog(session.Host(), ecg, options.settings);
        else
            session.Host().RunMenuCommand(ecg, kAnalyzeChannelItem);
        // The analysis results are counted only after the pump has handled the messages that the
        // command left behind.
        session.Pump();
        counts = CountAnalysis(session.Host(), ecg);
        const OpenedView view = options.print ? OpenModuleView(session, ecg, kind)
                                              : OpenModuleView(session, ecg, kind, SIZE{options.width, options.height});
        // Lives to the end of the try block, so it spans the writing of the outputs and the
        // commit.
        HeldInterrupts held;
        if (options.print) {
            const int pages = PrintViewToPdf(session, view, files, options.pdf, "the " + options.kind + " view");
            summary << "Printed:   " << options.pdf.string() << " (" << pages << (pages == 1 ? " page" : " pages")
                    << ")\n";
        } else {
            // The view was already opened at this size; this call makes sure of it and throws if
            // the window ended up different.
            SizeModuleView(session, view, options.width, options.height);
            // The actions run before the picture is taken, so what they change in the view, such
            // as a selection, is in it.
            if (table)
                RunTableViewActions(session, view, options.table, files, summary);
            // Cleared first because the errno handed to Written just after the save is meant to be
            // the save's own reason.
            errno = 0;
            const bool saved = platform::SaveWindowPng(view.window, files.Temporary(options.png).string());
            files.Written(options.png, saved, errno);
            summary << "Wrote:     " << options.png.string() << " (" << options.width << "x" << options.height
                    << ")\n";
            if (table)
                WriteLedgerix(session, options.table, files, summary);
        }
        // The last step of the run: an exception anywhere above skips it, so the outputs are
        // committed only after all of them were made.
        files.Commit();
    } catch (const std::bad_alloc&) {
        // Failures inside the session are reported here and rethrown as ReportedError, which tells
        // the top level to use the exit code without printing the message again. bad_alloc needs
        // its own clause ahead of std::exception, its base class.
        ReportFailure("out of memory");
        throw ReportedError(kFailureExit);
    } catch (const std::exception& error) {
        ReportFailure(error.what());
        throw ReportedError(ExitCodeOf(error));
    }
    // Without --channel the warning is made for channel 0.
    WarnWithoutBeats(counts, options.settings.channel.value_or(0), source.label, FirstBlockRate(*source.recording));
    // The summary was held back until now, so a failed run does not claim files it did not
    // deliver.
    out << summary.str();
}

// Returns 0 or throws; the other exit codes come from the exceptions that the caller turns into
// them.
int ViewMain(const std::vector<std::string>& args, bool print)
{
    const ViewOptions options = ParseViewOptions(args, print);
    if (options.help) {
        std::fputs(ViewUsage(print), stdout);
        return 0;
    }
    RunView(options, std::cout);
    return 0;
}

} // namespace cli
