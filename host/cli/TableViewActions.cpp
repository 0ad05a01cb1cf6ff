#include "host/cli/TableViewActions.h"

#include "host/cli/AnalyseOptions.h"
#include "host/cli/CliError.h"
#include "host/cli/ViewCommand.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>

namespace cli {

namespace {

constexpr int kExportButton = 1000;
constexpr int kLedgerixButton = 1002;

std::filesystem::path FileValue(const std::vector<std::string>& args, size_t& i, const std::string& name)
{
    const std::string value = OptionValue(args, i, name);
    if (value.empty())
        throw UsageError(name + ": the file name is empty");
    return value;
}

// The clipboard's CF_UNICODETEXT; empty when it holds none.
std::wstring ClipboardText(HWND owner)
{
    std::wstring text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // UTF-16 code units up to the terminating 0, within the block.
        const size_t size = GlobalSize(static_cast<HGLOBAL>(data)) / sizeof(char16_t);
        if (const auto* units = static_cast<const char16_t*>(GlobalLock(static_cast<HGLOBAL>(data)))) {
            const std::u16string_view all(units, size);
            text = platform::Utf16ToWide(all.substr(0, all.find(u'\0')));
            GlobalUnlock(static_cast<HGLOBAL>(data));
        }
    }
    CloseClipboard();
    return text;
}

// Clicks the view's button id as a user would.
void ClickButton(CardivueSession& session, const OpenedView& view, int id)
{
    const HWND button = GetDlgItem(view.window, id);
    if (button == nullptr)
        throw CliError("the table view has no button " + std::to_string(id));
    SendMessageW(view.window, WM_COMMAND, MAKEWPARAM(id, 0 /* BN_CLICKED */), reinterpret_cast<LPARAM>(button));
    session.Pump();
}

} // namespace

bool ParseTableViewAction(const std::vector<std::string>& args, size_t& i, TableViewActions& actions)
{
    const std::string& arg = args[i];
    if (arg == "--select-all")
        actions.selectAll = true;
    else if (arg == "--add-to-ledgerix")
        actions.addToLedgerix = true;
    else if (IsOption(arg, "--copy"))
        actions.copy = FileValue(args, i, "--copy");
    else if (IsOption(arg, "--export"))
        actions.exported = FileValue(args, i, "--export");
    else if (IsOption(arg, "--ledgerix-in"))
        actions.ledgerixIn = FileValue(args, i, "--ledgerix-in");
    else if (IsOption(arg, "--output"))
        actions.output = OutputFolderOption(args, i);
    else
        return false;
    return true;
}

const char* TableViewActionsUsage()
{
    return "With --view table:\n"
           "  --select-all      the host's Select All before the other actions\n"
           "  --copy FILE       the host's Copy; the clipboard text written to FILE as UTF-8\n"
           "  --export FILE     clicks \"Export...\" and chooses FILE in its dialog (.csv: CSV, else text)\n"
           "  --add-to-ledgerix clicks \"Add to Ledgerix\"\n"
           "  --ledgerix-in FILE the Ledgerix's content before the run (CSV as ledgerix.csv is written)\n"
           "  --output DIR      the folder of ledgerix.csv, the Ledgerix at the end (default cardivue-out)\n";
}

namespace {

// The lines of a copy text that hold any cell's text (lines end in LF, fields are joined by tabs).
LONG LinesWithText(const std::wstring& text)
{
    LONG lines = 0;
    bool filled = false;
    for (const wchar_t c : text) {
        if (c == L'\n') {
            lines += filled ? 1 : 0;
            filled = false;
        } else if (c != L'\r' && c != L'\t') {
            filled = true;
        }
    }
    return lines + (filled ? 1 : 0);
}

// The rows "Add to Ledgerix" writes into an empty Ledgerix: the table added once more into a scratch sheet
// that stands in for the data document's Ledgerix meanwhile. A table that fills the scratch sheet too has
// more rows than a Ledgerix takes: they are counted in the table's copy text, which holds the same rows
// (the selection, or the whole tables) one a line.
LONG RowsTheTableAdds(CardivueSession& session, const OpenedView& view)
{
    KVT::COMPtr<LedgerixSheet> scratch(new LedgerixSheet);
    const HostId ledgerixClass = HostDocument::HostClassId(11);
    session.Data().SetChildDocument(ledgerixClass, static_cast<ILedgerix*>(scratch.Get()));
    try {
        ClickButton(session, view, kLedgerixButton);
    } catch (...) {
        session.Data().SetChildDocument(ledgerixClass, static_cast<ILedgerix*>(&session.Ledgerix()));
        throw;
    }
    session.Data().SetChildDocument(ledgerixClass, static_cast<ILedgerix*>(&session.Ledgerix()));
    const LONG rows = scratch->RowsWithText();
    if (scratch->RowsInUse() < LedgerixSheet::FilledRows)
        return rows;
    SendViewMessage(session, view, kHostCopyMessage);
    return std::max(rows, LinesWithText(ClipboardText(view.window)));
}

} // namespace

void PreloadLedgerix(CardivueSession& session, const TableViewActions& actions)
{
    if (!actions.ledgerixIn)
        return;
    const std::string name = actions.ledgerixIn->string();
    // The reader's stream tells a failed read in its library's words: the message gives the system's.
    auto failed = [&](int cause) { return CliError("cannot read the Ledgerix " + name + ": " + std::strerror(cause)); };
    std::error_code ignored;
    if (std::filesystem::is_directory(*actions.ledgerixIn, ignored))
        throw failed(EISDIR);
    bool loaded = false;
    errno = 0;
    try {
        loaded = session.Ledgerix().LoadCsvFile(name);
    } catch (const std::ios_base::failure&) {
        throw failed(errno != 0 ? errno : EIO);
    }
    if (!loaded)
        throw CliError("cannot read the Ledgerix " + name + " (missing, or a cell outside 16384 rows by 256 columns)");
}

std::filesystem::path LedgerixFile(const TableViewActions& actions) { return actions.output / "ledgerix.csv"; }

void AddTableViewFiles(const TableViewActions& actions, OutputFiles& files, std::vector<RunFile>& inputs)
{
    if (actions.copy)
        files.Add(*actions.copy, "--copy");
    if (actions.exported)
        files.Add(*actions.exported, "--export");
    files.Add(LedgerixFile(actions), "the Ledgerix", true);
    if (actions.ledgerixIn)
        inputs.push_back({*actions.ledgerixIn, "--ledgerix-in"});
}

void RunTableViewActions(CardivueSession& session, const OpenedView& view, const TableViewActions& actions,
                         OutputFiles& files, std::ostream& out)
{
    if (actions.selectAll)
        SendViewMessage(session, view, kHostSelectAllMessage);
    if (actions.copy) {
        SendViewMessage(session, view, kHostCopyMessage);
        files.WriteWhole(*actions.copy, platform::WideToUtf8(ClipboardText(view.window)));
        out << "Copied:    " << actions.copy->string() << "\n";
    }
    if (actions.exported) {
        // The export's dialog is given the temporary file: the module writes it, or removes what it began,
        // and tells nothing else of a failure than a message box of the text export.
        const std::filesystem::path temporary = files.ModulePath(*actions.exported);
        std::optional<std::string> told;
        int cause = 0;
        {
            platform::ScopedFileDialogResponder responder([&](const platform::FileDialogRequest&) {
                return std::optional<platform::FileDialogAnswer>({temporary.wstring(), std::nullopt});
            });
            platform::ScopedMessageBoxResponder box([&](const platform::MessageBoxRequest& request) {
                cause = errno;
                told = platform::WideToUtf8(request.text);
                return platform::DefaultMessageBoxAnswer(request.flags);
            });
            errno = 0;
            ClickButton(session, view, kExportButton);
            if (cause == 0)
                cause = errno;
        }
        if (told)
            throw CliError("cannot write " + actions.exported->string() + ": " +
                           (cause != 0 ? std::string(std::strerror(cause)) : std::string("the export failed")) +
                           " (the table view: " + files.InTermsOfOutputs(*told) + ")");
        files.Written(*actions.exported, std::filesystem::exists(temporary), cause);
        out << "Exported:  " << actions.exported->string() << "\n";
    }
    if (actions.addToLedgerix) {
        // The module stops at the Ledgerix's last row without a word: the host tells the user.
        const LONG before = session.Ledgerix().RowsWithText();
        ClickButton(session, view, kLedgerixButton);
        const LONG added = session.Ledgerix().RowsWithText() - before;
        if (session.Ledgerix().RowsInUse() >= LedgerixSheet::FilledRows) {
            const LONG wanted = RowsTheTableAdds(session, view);
            ReportWarning("Add to Ledgerix: the Ledgerix is full (" + std::to_string(LedgerixSheet::FilledRows) +
                          " rows): " + std::to_string(std::max<LONG>(wanted - added, 0)) + " of the table's " +
                          std::to_string(wanted) + " rows were not added (start from an emptier Ledgerix with "
                          "--ledgerix-in, or add fewer rows)");
        }
    }
}

void WriteLedgerix(CardivueSession& session, const TableViewActions& actions, OutputFiles& files, std::ostream& out)
{
    const std::filesystem::path file = LedgerixFile(actions);
    files.WriteWhole(file, session.Ledgerix().ToCsv());
    out << "Ledgerix:  " << file.string() << "\n";
}

} // namespace cli
