// A balloon-shaped help window: title, optional icon and close button, and a word-wrapped text in a
// rounded rectangle whose tail points at an anchor. Drawn with the "TOOLTIP" theme where one is open and
// in the tooltip colours otherwise; it closes itself on the events its options name.
//
// The 8-pixel frame and the tail band are margins of the client area: the window paints all of itself,
// and its region cuts out the balloon's shape.
#pragma once

#include "platform/Windows.h"
#include "platform/uxtheme/UxTheme.h"

#include <string>

namespace KVTControls {

class CBalloonHelp {
public:
    enum Option : DWORD {
        ShowCloseButton = 0x00001,
        ShowInnerShadow = 0x00002,
        ShowTopmost = 0x00004,
        CloseOnLButtonDown = 0x00008,
        CloseOnMButtonDown = 0x00010,
        CloseOnRButtonDown = 0x00020,
        CloseOnLButtonUp = 0x00040,
        CloseOnMButtonUp = 0x00080,
        CloseOnRButtonUp = 0x00100,
        CloseOnMouseMove = 0x00200,
        CloseOnKeypress = 0x00400,
        CloseOnDeactivate = 0x00800,
        DeleteThisOnClose = 0x01000,
        DisableFadeIn = 0x02000,
        DisableFadeOut = 0x04000,
        DelayCreate = 0x08000,
        KeepTailInPlace = 0x10000,
    };
    static constexpr DWORD CreateOptions = 0x7E38;
    static constexpr DWORD MouseOptions = 0x3F8;
    static constexpr UINT CreateLayout = 0x2111;
    static constexpr int TailHeight = 20;
    static constexpr int Margin = 8;
    static constexpr UINT_PTR TimeoutTimer = 1;
    static constexpr UINT_PTR CloseButtonTimer = 2;
    static constexpr UINT FadeTime = 200; // ms

    CBalloonHelp();
    virtual ~CBalloonHelp();
    CBalloonHelp(const CBalloonHelp&) = delete;
    CBalloonHelp& operator=(const CBalloonHelp&) = delete;

    void SetOptions(DWORD options) { options_ = options; }
    DWORD Options() const { return options_; }
    void SetMouseTolerance(int pixels) { tolerance_ = pixels; }
    void SetTimeout(UINT ms) { timeout_ = ms; }
    void SetLinkText(const wchar_t* link) { link_ = link != nullptr ? link : L""; }
    void SetContent(const wchar_t* content) { content_ = content != nullptr ? content : L""; }

    // The anchor point follows the centre of window while it exists (and moves).
    void SetAnchor(HWND window);
    POINT AnchorPoint() const { return anchor_; }
    // The system exclamation icon at 16 x 16; a masked bitmap as the icon.
    void SetWarningIcon();
    void SetIconImage(HBITMAP bitmap, COLORREF mask);

    // Makes (or retitles) the window with the Create options and shows it unless DelayCreate.
    bool Create(const wchar_t* content, HWND anchor, const wchar_t* title);
    void Show();
    // Fades out (when allowed) and posts WM_CLOSE.
    void Close();

    // The anchor against the screen's centre: 0 upper right, 1 upper left, 2 lower left, 3 lower right.
    int Quadrant() const;
    void Layout();

    HWND GetHandle() const { return window_; }
    RECT ScreenRect();
    SIZE CloseButtonSize() const { return closeSize_; }
    RECT CloseButtonRect() const { return closeRect_; }
    // The tail's tip and base corners in window coordinates.
    const POINT* Tail() const { return tail_; }
    bool HasTheme() const { return theme_ != nullptr; }

    static LPCWSTR ClassName() { return L"XPBalloonHelp"; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK MouseHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK AnchorHook(int code, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

    void RenewTheme();
    void CloseTheme();
    void MakeFonts();
    void RemoveHooks();
    // The client areas of header and content.
    SIZE MeasureText(HDC dc, const std::wstring& text, HFONT font, UINT format, int width, int part);
    void Draw(HDC dc);
    void DrawBackground(HDC dc, bool themed);
    void DrawCloseButton(HDC dc, bool themed);
    void PaintText(HDC dc, const std::wstring& text, HFONT font, RECT rect, UINT format, bool themed);
    bool Themed() const;

    HWND window_ = nullptr;
    HWND anchorWindow_ = nullptr;
    DWORD options_ = 3;
    int tolerance_ = 3;
    UINT timeout_ = 0;
    COLORREF textColour_;
    COLORREF backColour_;
    HFONT contentFont_ = nullptr;
    HFONT titleFont_ = nullptr;
    std::wstring title_;
    std::wstring content_;
    std::wstring link_;
    POINT anchor_{0, 0};
    RECT screen_{0, 0, 0, 0};
    bool screenKnown_ = false;
    HIMAGELIST icons_ = nullptr;
    UINT layout_ = CreateLayout;
    SIZE closeSize_{14, 14};
    int closeState_ = 1;
    RECT closeRect_{0, 0, 0, 0};
    HTHEME theme_ = nullptr;
    HRGN region_ = nullptr; // a copy of the shape given to the window
    POINT lastCursor_{0, 0};
    POINT tail_[3]{};
    RECT body_{0, 0, 0, 0};
    RECT header_{0, 0, 0, 0};
    RECT contentRect_{0, 0, 0, 0};
    bool inAnchorHook_ = false;
    bool closing_ = false;
    bool captured_ = false;
};

} // namespace KVTControls
