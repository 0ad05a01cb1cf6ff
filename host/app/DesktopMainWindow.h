// The desktop dress of the host's main window: a menu bar built from the host's menu model, a status bar,
// and the close box ending the program's loop. The menu bar is a child strip of item windows (class
// "HostMenuBarItem", the item's text); a click on one, or Alt with its mnemonic letter in any of the
// program's windows, tracks its pop-up menu below it and runs the chosen command by its menu path
// ("Cardivue|A&nalyze Channel"). Each command shows what its update leaves (grayed, checked, its text),
// and its image when the module has one.
#pragma once

#include "host/app/MenuItemState.h"
#include "platform/win32/Message.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One level of the menu: a pop-up (items not empty), a command or a separator.
struct DesktopMenu {
    std::wstring text;
    std::wstring path; // the levels from the top, joined by "|", placements left out
    bool separator = false;
    UINT image = 0; // the description's "image N": the module's "PNG" resource N; 0 for none
    std::vector<DesktopMenu> items;
};

// The menu tree of the command-item factory's text: lines indented two spaces per level, "-" for a
// separator, a placement after " ^" and the description in " [...]" (both left out of the text; of the
// description only its "image N" is kept), "group" lines skipped.
std::vector<DesktopMenu> ParseMenuText(const std::wstring& text);

class DesktopMainWindow {
public:
    using Runner = std::function<void(const std::wstring& path)>;
    // What the command at path shows; asked each time its menu opens.
    using StateQuery = std::function<MenuItemState(const std::wstring& path)>;
    // A Ctrl+key chord (key a virtual key, 'A'..'Z') typed in window, one of the program's own windows:
    // true when it ran a command.
    using Accelerator = std::function<bool(UINT key, HWND window)>;
    static constexpr int kMenuBarHeight = 22;
    static constexpr int kStatusBarHeight = 20;

    // Dresses main (the host's main window) with the menus; run gets the path of each chosen command,
    // state tells what each shows (without it every command is enabled and unchecked).
    DesktopMainWindow(HWND main, std::vector<DesktopMenu> menus, Runner run, StateQuery state = {},
                      Accelerator accelerator = {});
    ~DesktopMainWindow();
    DesktopMainWindow(const DesktopMainWindow&) = delete;
    DesktopMainWindow& operator=(const DesktopMainWindow&) = delete;

    void SetStatus(const std::wstring& text);
    // The document shown: the main window's title becomes "NAME - " and the title it had when dressed
    // ("100 - Wavemill"), and ShowReady names file. The window gets that title back when the dress goes.
    void SetDocument(const std::wstring& name, const std::wstring& file);
    // "Ready - FILE" in the status bar (plain "Ready" before SetDocument).
    void ShowReady();
    // The close box was used (WM_CLOSE reached the main window).
    bool CloseAsked() const noexcept;
    // The close was refused (the user kept the program open): the next one is asked again.
    void ResetClose() noexcept;
    // The part of the main window's client area between the bars (client coordinates).
    RECT WorkArea() const;
    HWND MenuBar() const noexcept;
    // A child window that fills the work area and follows its size; it has the keyboard focus whenever the
    // main window gets it (on activation, after a menu), so its keys and wheel need no click first.
    void SetWorkWindow(HWND window);
    // A push button at the right end of the status bar; clicked runs when it is pressed. One at most: a
    // second call replaces the first; it goes with the dress.
    HWND SetStatusButton(const std::wstring& text, std::function<void()> clicked);
    // Loads the items' images from module's "PNG" resources; each then shows at its item's left in the
    // pop-up menus. An image that is missing or does not decode is left out.
    void SetImages(HINSTANCE module);
    // Opens the menu-bar menu whose mnemonic is letter (case ignored), as Alt+letter does; false when none has it.
    bool OpenMenuByMnemonic(wchar_t letter);

    struct State;

private:
    std::unique_ptr<State> state_;
};
