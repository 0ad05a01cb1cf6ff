#include "host/cli/ShowCommand.h"

#include "host/app/DesktopMainWindow.h"
#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "host/app/RecordingChart.h"
#include "host/cli/AnalyseCommand.h"
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/HostDocumentFile.h"
#include "host/cli/Interrupt.h"
#include "host/cli/ModuleSaves.h"
#include "host/cli/OutputFiles.h"
#include "host/cli/OpenCommand.h"
#include "host/cli/ViewCommand.h"
#include "host/app/HostPrintService.h"
#include "host/recording/RecordingError.h"
#include "host/recording/SamplingSession.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Library.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"
#include "platform/win32/MessageBox.h"
#include "platform/x11/MessageBoxWindow.h"
#include "platform/x11/X11Presenter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace cli {

namespace {

// The menu the command-item factory built, as its text.
std::wstring MenuText()
{
    const auto proc = reinterpret_cast<HfwMenuTextProc>(GetProcAddress(HostFrameworkModule(), HfwMenuTextName));
    BSTR text = nullptr;
    if (proc == nullptr || FAILED(proc(&text)) || text == nullptr)
        return {};
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

DesktopMenu Command(const std::wstring& menu, const std::wstring& text)
{
    DesktopMenu item;
    item.text = text;
    item.path = menu + L"|" + text;
    return item;
}

DesktopMenu FileMenu()
{
    DesktopMenu file;
    file.text = L"&File";
    file.path = L"&File";
    file.items = {Command(file.path, L"&Open..."), Command(file.path, L"&Save"), Command(file.path, L"Save &As...")};
    DesktopMenu separator;
    separator.separator = true;
    file.items.push_back(separator);
    // The module's command that has no menu entry of its own: the host reaches it by its id.
    file.items.push_back(Command(file.path, L"Save &Results as Text..."));
    file.items.push_back(Command(file.path, L"&Print..."));
    file.items.push_back(separator);
    file.items.push_back(Command(file.path, L"E&xit"));
    return file;
}

// The file the user names in the file dialog; empty when cancelled.
fs::path AskFile(HWND owner, bool save, const wchar_t* filter, const wchar_t* extension, const fs::path& initial,
                 const wchar_t* title = nullptr)
{
    std::wstring name = initial.wstring();
    name.resize(std::max<std::size_t>(name.size() + 1, 4096), L'\0');
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter;
    request.nFilterIndex = 1;
    request.lpstrTitle = title;
    request.lpstrFile = name.data();
    request.nMaxFile = static_cast<DWORD>(name.size());
    request.Flags = save ? OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // The dialog adds the extension before it asks whether the file may be replaced.
    request.lpstrDefExt = extension;
    if (!(save ? GetSaveFileNameW(&request) : GetOpenFileNameW(&request)))
        return {};
    return fs::path(std::wstring(name.c_str()));
}

bool IsHostDocumentFile(const fs::path& file)
{
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".hdoc";
}

// What the program opens: a recording, or a host document with the recording it names. Everything is
// read and checked before the program lets go of what it shows.
struct Opening {
    RecordingSource source;
    fs::path recordingPath; // absolute; empty for the generated recording
    std::optional<HostDocumentContents> contents;
    fs::path documentPath; // the host document file it came from
    // The blocks the recording file gave; those after them were sampled into the document, which keeps them.
    size_t fileBlocks = 0;
};

Opening Prepare(const std::optional<fs::path>& file)
{
    Opening opening;
    if (file && IsHostDocumentFile(*file)) {
        try {
            opening.contents = ReadHostDocumentFile(*file);
        } catch (const HostDocumentFileError& error) {
            throw CliError(error.what());
        }
        opening.documentPath = fs::absolute(*file);
        opening.source = OpenSavedRecording(*opening.contents, *file, opening.fileBlocks);
        opening.recordingPath = fs::absolute(ResolveRecordingPath(*file, opening.contents->recording));
        return opening;
    }
    AnalyseOptions options;
    options.recording = file;
    opening.source = OpenRecordingFile(options);
    CheckRecording(*opening.source.recording, opening.source.label);
    opening.fileBlocks = opening.source.recording->blocks.size();
    if (options.recording)
        opening.recordingPath = fs::absolute(*options.recording);
    return opening;
}

// View frames the framework opened since the last call, placed in a cascade over the main window's work
// area (the framework opens each at the screen's corner) at a client size of 640 x 480; each frame keeps its
// view filling the client area.
class FramePlacer {
public:
    explicit FramePlacer(HWND main) : main_(main) {}

    void PlaceNew(const RECT& workArea)
    {
        EnumWindows(
            [](HWND window, LPARAM self) -> BOOL {
                reinterpret_cast<FramePlacer*>(self)->Consider(window);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(this));
        for (HWND frame : fresh_) {
            POINT origin{workArea.left + 24 * (placed_ % 8), workArea.top + 24 * (placed_ % 8)};
            ClientToScreen(main_, &origin);
            RECT outer{};
            RECT client{};
            GetWindowRect(frame, &outer);
            GetClientRect(frame, &client);
            SetWindowPos(frame, nullptr, origin.x, origin.y, outer.right - outer.left - client.right + kViewWidth,
                         outer.bottom - outer.top - client.bottom + kViewHeight, SWP_NOZORDER);
            ++placed_;
        }
        fresh_.clear();
    }

    static constexpr int kViewWidth = 640;
    static constexpr int kViewHeight = 480;

private:
    void Consider(HWND window)
    {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) == L"HfwViewFrame" && known_.insert(window).second) {
            // Owned by the main window, so a click there does not cover the views.
            SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main_));
            fresh_.push_back(window);
        }
    }

    HWND main_;
    std::set<HWND> known_;
    std::vector<HWND> fresh_;
    int placed_ = 0;
};

} // namespace

namespace {

// The Sample button's play: the recording's blocks appended to the data document at their own pace, as
// the host samples them, while the program's loop goes on (each round delivers what is due).
class DesktopSampler {
public:
    DesktopSampler(hostrec::DataDocument& data, std::shared_ptr<const hostrec::Recording> source)
        : data_(data), source_(std::move(source))
    {
    }

    bool Running() const noexcept { return player_ != nullptr; }

    // Starts sampling; the refusal's message when a document refused (the player has shown it).
    std::optional<std::wstring> Start()
    {
        player_ = std::make_unique<hostrec::SamplingSession>(data_, source_);
        if (!player_->Start()) {
            std::wstring refusal = player_->Refusal();
            player_.reset();
            return refusal;
        }
        return std::nullopt;
    }
    // Delivers what is due; true when samples or blocks changed. Stops after the last block.
    bool Tick()
    {
        if (!player_)
            return false;
        if (player_->BlockComplete()) {
            player_->EndBlock();
            return true;
        }
        if (!player_->BlockOpen()) {
            if (!player_->BeginBlock())
                Stop();
            return true;
        }
        return player_->DeliverDue() > 0;
    }
    void Stop() { player_.reset(); } // ends the open block and tells the documents sampling stopped

private:
    hostrec::DataDocument& data_;
    std::shared_ptr<const hostrec::Recording> source_;
    std::unique_ptr<hostrec::SamplingSession> player_;
};

// The regional settings' decimal separator CARDIVUE_DECIMAL names, for the whole run (the module reads it
// when it loads); with a comma the thousands separator becomes "." and the list separator ";", as in the
// regions that write a decimal comma.
void ApplyRegionalDecimal()
{
    const char* decimal = std::getenv("CARDIVUE_DECIMAL");
    if (decimal == nullptr || *decimal == 0)
        return;
    const std::wstring value = platform::Utf8ToWide(decimal);
    platform::SetLocaleInfoValue(LOCALE_SDECIMAL, value);
    if (value == L",") {
        platform::SetLocaleInfoValue(LOCALE_STHOUSAND, L".");
        platform::SetLocaleInfoValue(LOCALE_SLIST, L";");
    }
}

// One file open in the program, from its start to File|Open, File|Exit or the close box.
class DesktopRun {
public:
    DesktopRun(platform::X11Presenter& presenter, CardivueSession& session, Opening opening)
        : presenter_(presenter), opening_(std::move(opening)), session_(&session)
    {
    }

    // Shows the file until the user leaves it: the next file to open, nothing to end the program.
    std::optional<Opening> Run();

private:
    void Choose(const std::wstring& path);
    // Saves into the host document file (asking its name first when there is none yet, or for Save As);
    // false when the user cancelled or the save failed (the user was told).
    bool Save(bool askName);
    // The host's question before it lets go of unsaved changes: false when the user cancelled.
    bool MayLeave();
    // The samples per channel of the open document's blocks, which sampling makes grow.
    size_t SampleTotal() const;
    void Print();
    // The view frame the user worked in last: the active one, else the newest.
    HWND CurrentViewFrame() const;
    void Tell(const std::wstring& text, UINT icon = MB_ICONWARNING);
    // The files the program has open: what no output may replace.
    std::vector<RunFile> Inputs() const;
    // Tells the user when the module's last save failed.
    void FinishModuleSave();
    // The Sample button: starts or stops playing the recording; each round of the loop delivers what is due.
    void SampleClicked();
    void SampleRound();
    // Ctrl+key in one of the program's windows: the host's Copy, Print or Select All to the view there.
    bool Accelerator(UINT key, HWND window);

    platform::X11Presenter& presenter_;
    Opening opening_;
    CardivueSession* session_ = nullptr;
    ICustomDocument2* document_ = nullptr;
    HWND main_ = nullptr;
    std::unique_ptr<DesktopMainWindow> desktop_;
    std::unique_ptr<RecordingChart> chart_;
    std::unique_ptr<FramePlacer> frames_;
    std::unique_ptr<DesktopSampler> sampler_;
    std::unique_ptr<ModuleSaves> saves_;
    fs::path savedAs_;
    size_t savedSamples_ = 0; // SampleTotal when the document was opened or last saved
    HWND lastFrame_ = nullptr;
    bool exit_ = false;
    std::optional<Opening> next_;
};

std::optional<Opening> DesktopRun::Run()
{
    CardivueSession& session = *session_;
    session.OpenRecording(opening_.source.recording);
    std::vector<std::string> dropped;
    if (opening_.contents) {
        dropped = session.Host().Restore(*opening_.contents, opening_.documentPath.string());
        savedAs_ = opening_.documentPath;
        for (std::size_t i = 0; i < opening_.contents->documents.size() && i < session.Host().Documents().size(); ++i)
            if (opening_.contents->documents[i].classId == kEcgDocumentClass)
                document_ = session.Host().Documents()[i];
        // The document's title in the host is the recording's name, as for a recording opened anew.
        if (auto setTitle = reinterpret_cast<HfwSetDocumentTitleProc>(
                GetProcAddress(HostFrameworkModule(), HfwSetDocumentTitleName));
            setTitle != nullptr && document_ != nullptr)
            setTitle(document_, session.Data().GetRecording()->name.c_str());
    } else {
        session.OpenEcgDocument();
        document_ = session.EcgDocument();
    }
    session.Pump();
    saves_ = std::make_unique<ModuleSaves>([this] { return Inputs(); });
    savedSamples_ = SampleTotal();

    CurrentHostApplication()->GetMainWindow(&main_);
    if (main_ == nullptr)
        throw CliError("the host has no main window");
    std::vector<DesktopMenu> menus{FileMenu()};
    for (DesktopMenu& menu : ParseMenuText(MenuText()))
        menus.push_back(std::move(menu));
    frames_ = std::make_unique<FramePlacer>(main_);
    // The module's commands show what their updates leave; the host's own File menu is always there.
    auto state = [this](const std::wstring& path) {
        return path.rfind(L"&File|", 0) == 0 || document_ == nullptr
                   ? MenuItemState{}
                   : session_->Host().MenuCommandState(document_, path);
    };
    desktop_ = std::make_unique<DesktopMainWindow>(
        main_, std::move(menus), [this](const std::wstring& path) { Choose(path); }, state,
        [this](UINT key, HWND window) { return Accelerator(key, window); });
    desktop_->SetImages(session.Module());
    hostrec::DataDocument& data = session.Data();
    // A click on a comment goes the way a click in the host's chart goes: the data event to the observers.
    chart_ = std::make_unique<RecordingChart>(main_, desktop_->WorkArea(), *opening_.source.recording, data.Comments(),
                                              [this, &data](std::size_t index) {
                                                  data.ClickComment(index);
                                                  session_->Pump();
                                              });
    desktop_->SetWorkWindow(chart_->Window());
    const std::wstring label = platform::Utf8ToWide(opening_.contents ? opening_.documentPath.filename().string()
                                                                      : opening_.source.label);
    desktop_->SetDocument(opening_.source.recording->name, label);
    desktop_->ShowReady();
    // Sampling appends the recording's blocks after those the document holds, as a new acquisition into
    // the open document does; the source is the recording as it was opened.
    sampler_ = std::make_unique<DesktopSampler>(data, std::make_shared<const hostrec::Recording>(*opening_.source.recording));
    desktop_->SetStatusButton(L"Sample", [this] { SampleClicked(); });
    session.Pump();
    for (const std::string& text : dropped)
        Tell(platform::Utf8ToWide(opening_.documentPath.filename().string() + ": " + text + "; left out"));
    for (;;) {
        presenter_.RunUntil([&] {
            SampleRound();
            HWND active = GetActiveWindow();
            wchar_t name[32] = {};
            if (active != nullptr && GetClassNameW(active, name, 32) > 0 && std::wstring(name) == L"HfwViewFrame")
                lastFrame_ = active;
            return exit_ || next_.has_value() || desktop_->CloseAsked() || !IsWindow(main_) || saves_->Waiting();
        });
        if (saves_->Waiting()) {
            FinishModuleSave();
            continue;
        }
        // File|Open asked about the changes before it chose the next document.
        if (!IsWindow(main_) || next_.has_value() || MayLeave())
            break;
        exit_ = false;
        desktop_->ResetClose();
    }
    if (next_) {
        // The views of this file close before the next file replaces it.
        const auto count = FrameworkExport<HfwViewCountProc>(HfwViewCountName);
        const auto close = FrameworkExport<HfwCloseViewProc>(HfwCloseViewName);
        for (ULONG n = count(); n > 0; --n)
            close(n - 1);
        session.Pump();
    }
    sampler_.reset();
    saves_.reset();
    chart_.reset();
    desktop_.reset();
    session.Pump();
    presenter_.Present();
    return std::move(next_);
}

void DesktopRun::SampleClicked()
{
    if (sampler_->Running()) {
        sampler_->Stop();
        session_->Pump();
        desktop_->SetStatusButton(L"Sample", [this] { SampleClicked(); });
        desktop_->SetStatus(L"Sampling stopped");
        return;
    }
    if (const std::optional<std::wstring> refusal = sampler_->Start()) {
        desktop_->SetStatus(L"Sampling did not start: " + *refusal);
        return;
    }
    desktop_->SetStatusButton(L"Stop", [this] { SampleClicked(); });
    desktop_->SetStatus(L"Sampling");
}

void DesktopRun::SampleRound()
{
    if (!sampler_ || !sampler_->Running())
        return;
    try {
        if (sampler_->Tick()) {
            session_->Pump();
            chart_->ShowLatest();
        }
    } catch (const std::exception& error) {
        sampler_->Stop();
        Tell(platform::Utf8ToWide(error.what()), MB_ICONERROR);
    }
    if (!sampler_->Running()) {
        desktop_->SetStatusButton(L"Sample", [this] { SampleClicked(); });
        desktop_->SetStatus(L"Sampling done");
    }
}

bool DesktopRun::Accelerator(UINT key, HWND window)
{
    const HostId command = key == 'C' ? kHostCopyMessage : key == 'P' ? kHostPrintMessage
                           : key == 'A' ? kHostSelectAllMessage : 0;
    const std::optional<OpenedView> view = command != 0 ? OpenViewOf(window) : std::nullopt;
    if (!view)
        return false;
    // Print asks for its PDF as the menu's Print does.
    if (command == kHostPrintMessage) {
        lastFrame_ = view->frame;
        Print();
        return true;
    }
    try {
        SendViewMessage(*session_, *view, command);
    } catch (const std::exception& error) {
        Tell(platform::Utf8ToWide(error.what()));
    }
    return true;
}

void DesktopRun::Tell(const std::wstring& text, UINT icon)
{
    wchar_t caption[128] = {};
    GetWindowTextW(main_, caption, 128);
    MessageBoxW(main_, text.c_str(), caption, MB_OK | icon);
}

std::vector<RunFile> DesktopRun::Inputs() const
{
    std::vector<RunFile> inputs = opening_.source.files;
    if (!opening_.documentPath.empty())
        inputs.push_back({opening_.documentPath, "the host document"});
    return inputs;
}

void DesktopRun::FinishModuleSave()
{
    if (const std::optional<std::string> failure = saves_->Finish())
        Tell(platform::Utf8ToWide(*failure), MB_ICONERROR);
}

bool DesktopRun::Save(bool askName)
{
    if (opening_.recordingPath.empty()) {
        Tell(L"The generated recording cannot be saved in a host document: open a recording file first.");
        return false;
    }
    fs::path file = savedAs_;
    if (file.empty() || askName) {
        const fs::path initial = !savedAs_.empty() ? savedAs_
                                                   : opening_.recordingPath.parent_path() /
                                                         (opening_.recordingPath.stem().string() + ".hdoc");
        const ModuleSaves::HostAsks own(*saves_);
        file = AskFile(main_, true, L"Host documents (*.hdoc)\0*.hdoc\0All files\0*\0", L"hdoc", initial);
        if (file.empty())
            return false;
    }
    try {
        // The host document may replace itself, never a file of its recording.
        OutputFiles target;
        target.Add(file, "the host document");
        target.Check(opening_.source.files);
        // The check of the recording file's own blocks, as `analyse --save` writes it.
        session_->Host().Save(file, opening_.recordingPath, opening_.source.csvRate, opening_.fileBlocks,
                              MakeRecordingCheck(opening_.recordingPath, *session_->Data().GetRecording(),
                                                 opening_.fileBlocks));
    } catch (const std::exception& error) {
        Tell(platform::Utf8ToWide(error.what()), MB_ICONERROR);
        return false;
    }
    savedAs_ = file;
    savedSamples_ = SampleTotal();
    desktop_->SetStatus(L"Saved " + file.wstring());
    return true;
}

size_t DesktopRun::SampleTotal() const
{
    size_t total = 0;
    for (const hostrec::Block& block : session_->Data().GetRecording()->blocks)
        total += block.SampleCount(0);
    return total;
}

bool DesktopRun::MayLeave()
{
    // Samples sampled since the last save change the document as much as an analysis does.
    if (opening_.recordingPath.empty() || (!session_->Host().Modified() && SampleTotal() == savedSamples_))
        return true;
    const std::wstring name = !savedAs_.empty() ? savedAs_.filename().wstring()
                                                : platform::Utf8ToWide(opening_.recordingPath.filename().string());
    wchar_t caption[128] = {};
    GetWindowTextW(main_, caption, 128);
    const std::wstring question = L"Save the changes to " + name + L"?";
    switch (MessageBoxW(main_, question.c_str(), caption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Save(false);
    case IDNO: return true;
    default: return false;
    }
}

HWND DesktopRun::CurrentViewFrame() const
{
    if (lastFrame_ != nullptr && IsWindow(lastFrame_) && IsWindowVisible(lastFrame_))
        return lastFrame_;
    const auto count = FrameworkExport<HfwViewCountProc>(HfwViewCountName);
    const auto view = FrameworkExport<HfwViewProc>(HfwViewName);
    if (count() == 0)
        return nullptr;
    HWND frame = nullptr;
    view(count() - 1, &frame, nullptr, nullptr);
    return frame;
}

void DesktopRun::Print()
{
    HWND frame = CurrentViewFrame();
    const std::optional<OpenedView> found = frame != nullptr ? OpenViewOf(frame) : std::nullopt;
    OpenedView opened = found.value_or(OpenedView{});
    if (opened.docView == nullptr) {
        Tell(L"Open a view to print it.", MB_ICONINFORMATION);
        return;
    }
    HostPrintService& service = CurrentHostApplication()->PrintService();
    VARIANT_BOOL canPrint = VARIANT_FALSE;
    service.CanPrint(&canPrint);
    if (canPrint == VARIANT_FALSE) {
        Tell(L"The host has no printer.");
        return;
    }
    wchar_t title[256] = {};
    GetWindowTextW(frame, title, 256);
    const fs::path folder = !opening_.recordingPath.empty() ? opening_.recordingPath.parent_path() : fs::current_path();
    fs::path pdf;
    {
        const ModuleSaves::HostAsks own(*saves_);
        pdf = AskFile(main_, true, L"PDF files (*.pdf)\0*.pdf\0", L"pdf", folder / (platform::WideToUtf8(title) + ".pdf"),
                      L"Print to PDF");
    }
    if (pdf.empty())
        return;
    try {
        OutputFiles files;
        files.Add(pdf, "the PDF");
        files.Check(Inputs());
        HeldInterrupts held;
        const int pages = PrintViewToPdf(*session_, opened, files, pdf, platform::WideToUtf8(title));
        files.Commit();
        desktop_->SetStatus(L"Printed " + std::to_wstring(pages) + (pages == 1 ? L" page to " : L" pages to ") +
                            pdf.wstring());
    } catch (const InterruptedError& error) {
        // The signal stopped the print and its temporary file is gone: the program ends as it does when the
        // signal comes while nothing is being written.
        ReportFailure(error.what());
        std::_Exit(InterruptExitCode());
    } catch (const std::exception& error) {
        Tell(platform::Utf8ToWide(error.what()), MB_ICONERROR);
    }
}

void DesktopRun::Choose(const std::wstring& path)
{
    // A failure is told in a message box; the program goes on.
    try {
        if (path == L"&File|E&xit") {
            exit_ = true;
        } else if (path == L"&File|&Save" || path == L"&File|Save &As...") {
            Save(path != L"&File|&Save");
        } else if (path == L"&File|Save &Results as Text...") {
            if (document_ == nullptr)
                throw CliError("the host document holds no ECG document");
            try {
                session_->Host().RunCommand(document_, HostDocument::CommandId(kEcgDocumentClass, 12),
                                            "Save Results as Text");
            } catch (const CommandDisabledError&) {
                Tell(L"There are no analysed averages to save yet: analyse the channel first.", MB_ICONINFORMATION);
            }
            session_->Pump();
            FinishModuleSave();
        } else if (path == L"&File|&Print...") {
            Print();
        } else if (path == L"&File|&Open...") {
            const fs::path initial = !opening_.recordingPath.empty() ? opening_.recordingPath.parent_path() / ""
                                                                     : fs::current_path() / "";
            const ModuleSaves::HostAsks own(*saves_);
            const fs::path file = AskFile(main_, false,
                                          L"Recordings and host documents (*.hea, *.csv, *.hdoc)\0*.hea;*.csv;*.hdoc\0"
                                          L"All files\0*\0",
                                          nullptr, initial);
            if (file.empty())
                return;
            Opening next = Prepare(file);
            if (MayLeave())
                next_ = std::move(next);
        } else {
            if (document_ == nullptr)
                throw CliError("the host document holds no ECG document");
            session_->Host().RunMenuCommand(document_, path);
            session_->Pump();
            frames_->PlaceNew(desktop_->WorkArea());
            InvalidateRect(chart_->Window(), nullptr, TRUE); // the comments may have changed
            desktop_->ShowReady();
        }
    } catch (const std::exception& error) {
        Tell(platform::Utf8ToWide(error.what()));
    }
}

} // namespace

const char* ShowUsage()
{
    return "usage: cardivue show [FILE]\n"
           "\n"
           "Opens the recording (a WFDB header or a CSV file; the generated demo recording without one) or the\n"
           "host document (.hdoc, as cardivue analyse --save writes it) and shows the host's main window with\n"
           "the Cardivue menus on the X display that DISPLAY names.\n"
           "CARDIVUE_DECIMAL=, gives the run regional settings with a decimal comma.\n"
           "\n"
           "  --help            this text\n";
}

int ShowMain(const std::vector<std::string>& args)
{
    std::optional<fs::path> file;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(ShowUsage(), stdout);
            return 0;
        }
        if (!arg.empty() && arg[0] == '-')
            throw UsageError("unknown option '" + hostrec::Echoed(arg) + "'");
        if (file)
            throw UsageError("more than one file given");
        file = fs::path(arg);
    }
    std::unique_ptr<platform::X11Presenter> presenter;
    try {
        presenter = platform::X11Presenter::Open();
    } catch (const platform::PresenterError& error) {
        if (error.kind() == platform::PresenterError::Kind::NoDisplay)
            std::fputs("cardivue show: no X display (set DISPLAY or use the headless commands)\n", stderr);
        else
            std::fprintf(stderr, "cardivue show: %s\n", error.what());
        return kFailureExit;
    }
    ApplyRegionalDecimal();
    std::optional<Opening> opening = Prepare(file);
    CardivueSession session;
    // Message boxes wait for the user on the display (the session answers them on standard error).
    platform::ScopedMessageBoxResponder boxes([&presenter](const platform::MessageBoxRequest& request) {
        return platform::ShowMessageBoxWindow(request,
                                              [&presenter](const std::function<bool()>& done) { presenter->RunUntil(done); });
    });
    session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
    // The file shown last: the program goes back to it when the module refuses the next one while it is
    // restored (the file itself passed every check before the last one was let go).
    std::optional<Opening> shown;
    bool back = false; // the file shown last is being opened again
    while (opening) {
        Opening current = *opening;
        try {
            opening = DesktopRun(*presenter, session, std::move(*opening)).Run();
        } catch (const std::exception& error) {
            if (!shown || back)
                throw; // the file named on the command line, or the one gone back to: the program ends
            back = true;
            HWND main = nullptr;
            CurrentHostApplication()->GetMainWindow(&main);
            wchar_t caption[128] = {};
            GetWindowTextW(main, caption, 128);
            MessageBoxW(main, platform::Utf8ToWide(error.what()).c_str(), caption, MB_OK | MB_ICONERROR);
            opening = shown;
            continue;
        }
        back = false;
        shown = std::move(current);
    }
    return 0;
}

} // namespace cli
