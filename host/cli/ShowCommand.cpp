#include "host/cli/ShowCommand.h"

#include "host/app/DesktopMainWindow.h"
#include "host/app/HostApplication.h"
#include "host/app/HostStartup.h"
#include "host/app/RecordingChart.h"
#include "host/cli/AnalyseCommand.h"
#include "host/cli/AnalyseOptions.h"
#include "host/cli/CardivueSession.h"
#include "host/cli/CliError.h"
#include "host/cli/ViewCommand.h"
#include "host/recording/RecordingError.h"
#include "host/recording/SamplingSession.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/comdlg/FileNameDialog.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"
#include "platform/x11/X11Presenter.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
    file.items.push_back(Command(file.path, L"E&xit"));
    return file;
}

// The host document file the user names in the save-file dialog; empty when cancelled.
fs::path AskSaveFile(HWND owner)
{
    wchar_t name[1024] = L"cardivue.hdoc";
    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = L"Host documents\0*.hdoc\0All files\0*\0";
    request.lpstrFile = name;
    request.nMaxFile = 1024;
    request.lpstrDefExt = L"hdoc";
    request.Flags = OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameW(&request))
        return {};
    return fs::path(std::wstring(name));
}

// View frames the framework opened since the last call, placed in a cascade over the main window's work
// area (the framework opens each at the screen's corner).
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
            SetWindowPos(frame, nullptr, origin.x, origin.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ++placed_;
        }
        fresh_.clear();
    }

private:
    void Consider(HWND window)
    {
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        if (std::wstring(name) == L"HfwViewFrame" && known_.insert(window).second)
            fresh_.push_back(window);
    }

    HWND main_;
    std::set<HWND> known_;
    std::vector<HWND> fresh_;
    int placed_ = 0;
};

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

} // namespace

const char* ShowUsage()
{
    return "usage: cardivue show [RECORDING]\n"
           "\n"
           "Opens the recording (a WFDB header or a CSV file; the generated demo recording without one) and\n"
           "shows the host's main window with the Cardivue menus on the X display that DISPLAY names.\n"
           "CARDIVUE_DECIMAL=, gives the run regional settings with a decimal comma.\n"
           "\n"
           "  --help            this text\n";
}

int ShowMain(const std::vector<std::string>& args)
{
    AnalyseOptions options;
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(ShowUsage(), stdout);
            return 0;
        }
        if (!arg.empty() && arg[0] == '-')
            throw UsageError("unknown option '" + hostrec::Echoed(arg) + "'");
        if (options.recording)
            throw UsageError("more than one recording given");
        options.recording = arg;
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
    const RecordingSource source = OpenRecordingFile(options);
    CardivueSession session;
    session.LoadModule(ProgramFolder() / "Cardivue.zfwext");
    session.OpenRecording(source.recording);
    session.OpenEcgDocument();

    HWND main = nullptr;
    CurrentHostApplication()->GetMainWindow(&main);
    if (main == nullptr)
        throw CliError("the host has no main window");
    std::vector<DesktopMenu> menus{FileMenu()};
    for (DesktopMenu& menu : ParseMenuText(MenuText()))
        menus.push_back(std::move(menu));

    bool exit = false;
    std::unique_ptr<DesktopMainWindow> desktop;
    const fs::path recordingPath = options.recording ? fs::absolute(*options.recording) : fs::path();
    fs::path savedAs;
    FramePlacer frames(main);
    std::unique_ptr<RecordingChart> chart;
    // Runs a chosen menu command; a failure is told in the status bar, the program goes on.
    auto run = [&](const std::wstring& path) {
        try {
            if (path == L"&File|E&xit") {
                exit = true;
            } else if (path == L"&File|&Save" || path == L"&File|Save &As...") {
                if (recordingPath.empty()) {
                    desktop->SetStatus(L"The generated recording cannot be saved in a host document");
                    return;
                }
                if (savedAs.empty() || path != L"&File|&Save")
                    savedAs = AskSaveFile(main);
                if (savedAs.empty())
                    return;
                session.Host().Save(savedAs, recordingPath);
                desktop->SetStatus(L"Saved " + savedAs.wstring());
            } else if (path == L"&File|&Open...") {
                desktop->SetStatus(L"Open a host document with: cardivue open FILE");
            } else {
                session.RunMenuCommand(path);
                frames.PlaceNew(desktop->WorkArea());
                InvalidateRect(chart->Window(), nullptr, TRUE); // the comments may have changed
                desktop->SetStatus(L"Ready");
            }
        } catch (const std::exception& error) {
            desktop->SetStatus(platform::Utf8ToWide(error.what()));
        }
    };
    // The module's commands show what their updates leave; the host's own File menu is always there.
    auto state = [&](const std::wstring& path) {
        return path.rfind(L"&File|", 0) == 0 ? MenuItemState{} : session.MenuCommandState(path);
    };
    // The host's accelerators go to the view whose frame holds the focus, as its menu sends them.
    auto accelerator = [&](UINT key, HWND window) {
        const HostId command = key == 'C' ? kHostCopyMessage : key == 'P' ? kHostPrintMessage
                               : key == 'A' ? kHostSelectAllMessage : 0;
        const std::optional<OpenedView> view = command != 0 ? OpenViewOf(window) : std::nullopt;
        if (!view)
            return false;
        try {
            SendViewMessage(session, *view, command);
        } catch (const std::exception& error) {
            desktop->SetStatus(platform::Utf8ToWide(error.what()));
        }
        return true;
    };
    desktop = std::make_unique<DesktopMainWindow>(main, std::move(menus), run, state, accelerator);
    desktop->SetImages(session.Module());
    hostrec::DataDocument& data = session.Data();
    // A click on a comment goes the way a click in the host's chart goes: the data event to the observers.
    chart = std::make_unique<RecordingChart>(main, desktop->WorkArea(), *source.recording, data.Comments(),
                                             [&](std::size_t index) {
                                                 data.ClickComment(index);
                                                 session.Pump();
                                             });
    desktop->SetWorkWindow(chart->Window());
    desktop->SetStatus(L"Ready - " + platform::Utf8ToWide(source.label));
    // Sampling appends the recording's blocks after those the document holds, as a new acquisition into
    // the open document does; the source is the recording as it was opened.
    DesktopSampler sampler(data, std::make_shared<const hostrec::Recording>(*source.recording));
    std::function<void()> sampleClicked = [&] {
        if (sampler.Running()) {
            sampler.Stop();
            session.Pump();
            desktop->SetStatusButton(L"Sample", sampleClicked);
            desktop->SetStatus(L"Sampling stopped");
            return;
        }
        if (const std::optional<std::wstring> refusal = sampler.Start()) {
            desktop->SetStatus(L"Sampling did not start: " + *refusal);
            return;
        }
        desktop->SetStatusButton(L"Stop", sampleClicked);
        desktop->SetStatus(L"Sampling");
    };
    desktop->SetStatusButton(L"Sample", sampleClicked);
    session.Pump();
    presenter->RunUntil([&] {
        if (sampler.Running()) {
            try {
                if (sampler.Tick()) {
                    session.Pump();
                    chart->ShowLatest();
                }
            } catch (const std::exception& error) {
                sampler.Stop();
                desktop->SetStatus(platform::Utf8ToWide(error.what()));
            }
            if (!sampler.Running()) {
                desktop->SetStatusButton(L"Sample", sampleClicked);
                desktop->SetStatus(L"Sampling done");
            }
        }
        return exit || desktop->CloseAsked() || !IsWindow(main);
    });
    sampler.Stop();
    chart.reset();
    desktop.reset();
    session.Pump();
    presenter->Present();
    return 0;
}

} // namespace cli
