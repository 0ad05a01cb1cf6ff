// Gadgets: light-weight parts of a gadget window (a tool or status bar) that are not windows of their
// own. The gadget window lays them out side by side, paints each in its own coordinates (origin at
// the gadget's top-left corner) and hands them its mouse input; on every idle pass each gadget asks
// for its command's state through a command enabler.
//
// A gadget's outer size is made of its borders (given by the border style, or set) and its margins
// (pixels); the inner rectangle inside them holds its content. A gadget that shrink-wraps in a
// direction asks for its outer sizes plus its content's size; otherwise it keeps its current size.
#pragma once

#include "platform/owl/CommandEnabler.h"
#include "platform/owl/GdiObject.h"
#include "platform/owl/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace owl {

class TGadgetWindow;

// The font's average character width and cell height on the screen.
TSize GetCharCell(const TFont& font);

class TGadget {
public:
    enum TBorderStyle {
        None,
        Plain,
        Raised,
        Recessed,
        Embossed,
        Grooved,
        ButtonUp,
        ButtonDn,
        WndRaised,
        WndRecessed,
        WellSet
    };
    struct TBorders {
        int Left = 0, Right = 0, Top = 0, Bottom = 0;
    };
    struct TMargins {
        int Left = 0, Right = 0, Top = 0, Bottom = 0;
    };

    explicit TGadget(int id = 0, TBorderStyle borderStyle = None);
    virtual ~TGadget();
    TGadget(const TGadget&) = delete;
    TGadget& operator=(const TGadget&) = delete;

    int GetId() const { return Id; }
    TGadgetWindow* GetGadgetWindow() const { return Window; }
    // The gadget's rectangle in the window's client coordinates.
    const TRect& GetBounds() const { return Bounds; }
    // The content's rectangle in the gadget's own coordinates.
    void GetInnerRect(TRect& rect) const;
    TRect GetInnerRect() const
    {
        TRect r;
        GetInnerRect(r);
        return r;
    }
    // The widths of borders plus margins on each side.
    void GetOuterSizes(int& left, int& right, int& top, int& bottom) const;

    // The border style sets the border widths: 0 for None, 1 for Plain, Raised and Recessed, 2 for the
    // others.
    void SetBorderStyle(TBorderStyle style);
    TBorderStyle GetBorderStyle() const { return BorderStyle; }
    void SetBorders(const TBorders& borders);
    const TBorders& GetBorders() const { return Borders; }
    void SetMargins(const TMargins& margins);
    const TMargins& GetMargins() const { return Margins; }
    void SetShrinkWrap(bool width, bool height);
    bool GetShrinkWrapWidth() const { return ShrinkWrapWidth; }
    bool GetShrinkWrapHeight() const { return ShrinkWrapHeight; }
    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return Enabled; }
    void SetVisible(bool visible) { Visible = visible; }
    bool IsVisible() const { return Visible; }
    // Set on a gadget to give it the width its window has left over (shared among such gadgets).
    bool WideAsPossible = false;

    // Layout: the size the gadget asks for, and the rectangle it is given.
    virtual void GetDesiredSize(TSize& size);
    virtual void SetBounds(const TRect& rect);

    // Life cycle: the window exists (or the gadget went into a window that exists).
    virtual void Created();
    virtual void Inserted() {}
    virtual void Removed() {}

    // Painting, in the gadget's coordinates: the border, then the content.
    virtual void Paint(TDC& dc);
    virtual void PaintBorder(TDC& dc);

    // Mouse input, points in the gadget's coordinates. The window captures the mouse for a gadget
    // between LButtonDown and LButtonUp.
    virtual void MouseEnter(UINT modKeys, const TPoint& point);
    virtual void MouseMove(UINT modKeys, const TPoint& point);
    virtual void MouseLeave(UINT modKeys, const TPoint& point);
    virtual void LButtonDown(UINT modKeys, const TPoint& point);
    virtual void LButtonUp(UINT modKeys, const TPoint& point);

    // Once per idle pass: the default sends a TCommandEnabler for the id to the window (id 0: none).
    virtual void CommandEnable();
    virtual void SysColorChange() {}

    // The gadget's area joins the window's update region (rect in the gadget's coordinates).
    void Invalidate(bool erase = true);
    void InvalidateRect(const TRect& rect, bool erase = true);
    // Paints what of the window is invalid at once.
    void Update();

protected:
    // The window's font (null outside a window).
    TFont* GetFont() const;
    // The window that command enabling asks for this gadget: null outside a window that exists or
    // for id 0.
    HWND EnablerReceiver() const;
    // Sends enabler to the window as WM_COMMAND_ENABLE.
    void SendEnabler(TCommandEnabler& enabler) const;

    int Id;
    TRect Bounds;
    TBorderStyle BorderStyle = None;
    TBorders Borders;
    TMargins Margins;
    bool ShrinkWrapWidth = false;
    bool ShrinkWrapHeight = false;
    bool Enabled = true;
    bool Visible = true;
    bool TrackMouse = false; // the gadget wants MouseEnter/MouseLeave and the capture on a press
    TGadgetWindow* Window = nullptr;

private:
    friend class TGadgetWindow;
};

// The gadget windows' default font: the UI face at pointSize points (screen resolution).
class TGadgetWindowFont : public TFont {
public:
    explicit TGadgetWindowFont(int pointSize = 8, bool bold = false, bool italic = false);
};

// A window that tiles its gadgets from left to right (or top to bottom).
class TGadgetWindow : public TWindow {
public:
    enum TTileDirection { Horizontal, Vertical };
    enum TPlacement { Before, After };

    // Owns font (null: a TGadgetWindowFont).
    explicit TGadgetWindow(TWindow* parent = nullptr, TTileDirection direction = Horizontal, TFont* font = nullptr,
                           TModule* module = nullptr);
    ~TGadgetWindow() override;

    // Puts gadget (owned from now on) before or after sibling (null: at the end for After, at the
    // start for Before); the layout follows when the window exists.
    virtual void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr);
    // Takes gadget out (the caller owns it again); null when it is not here.
    virtual TGadget* Remove(TGadget& gadget);
    TGadget* FirstGadget() const { return gadgets_.empty() ? nullptr : gadgets_.front().get(); }
    TGadget* NextGadget(TGadget& gadget) const;
    unsigned NumGadgets() const { return static_cast<unsigned>(gadgets_.size()); }
    // The visible gadget whose bounds hold point (client coordinates), else null.
    TGadget* GadgetFromPoint(const TPoint& point) const;
    TGadget* GadgetWithId(int id) const;

    TTileDirection GetDirection() const { return Direction; }
    TFont& GetFont() const { return *Font; }
    // Replaces the font (owned) and lays out again.
    void SetFont(TFont* font);
    // The font's average character width and cell height.
    TSize GetFontHeight() const;
    void SetMargins(const TGadget::TMargins& margins);
    // A shrink-wrapping window sizes itself to its gadgets in that direction.
    void SetShrinkWrap(bool width, bool height);
    // The window's size for its gadgets: the margins plus the gadgets' sizes along the tiling
    // direction, the largest across it; the non-client frame is added.
    virtual void GetDesiredSize(TSize& size);
    // Tiles the gadgets and sizes the window (when it shrink-wraps).
    virtual void LayoutSession();

    // Where the gadgets' glyphs and tip strings come from: the window's module, else the program.
    HINSTANCE GetResourceInstance() const;

    // Tooltips for the gadgets with an id: the tip's text is the module's string of that id.
    void EnableTooltip(bool enable = true);
    HWND GetTooltip() const { return tooltip_; }

    // The gadget that holds the mouse (LButtonDown until LButtonUp or release).
    bool GadgetSetCapture(TGadget& gadget);
    void GadgetReleaseCapture(TGadget& gadget);
    bool GadgetHasCapture(const TGadget& gadget) const { return capture_ == &gadget; }

    bool IdleAction(long idleCount) override;
    LPCWSTR GetClassName() override { return L"OwlGadgetWindow"; }
    // The background between and inside the gadgets is the 3-D face colour.
    void GetWindowClass(WNDCLASSW& windowClass) override;
    void Paint(TDC& dc, bool erase, TRect& rect) override;

    void EvSize(UINT sizeType, const TSize& size);
    void EvMouseMove(UINT modKeys, const TPoint& point);
    void EvLButtonDown(UINT modKeys, const TPoint& point);
    void EvLButtonUp(UINT modKeys, const TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const TPoint& point);
    void EvMouseLeave();
    void EvSysColorChange();
    LRESULT EvNotify(WPARAM wParam, LPARAM lParam);
    LRESULT EvCaptureChanged(WPARAM wParam, LPARAM newCapture);

protected:
    void SetupWindow() override;
    void CleanupWindow() override;
    bool PreProcessMsg(MSG& msg) override;

    TTileDirection Direction;
    std::unique_ptr<TFont> Font;
    TGadget::TMargins Margins;
    bool ShrinkWrapWidth = false;
    bool ShrinkWrapHeight = false;

private:
    void Tile();
    void SyncTools();
    void TrackLeave();

    std::vector<std::unique_ptr<TGadget>> gadgets_;
    TGadget* capture_ = nullptr;
    TGadget* atMouse_ = nullptr;
    bool tracking_ = false;
    bool tooltipWanted_ = false;
    HWND tooltip_ = nullptr;
    std::wstring tipText_;

    DECLARE_RESPONSE_TABLE(TGadgetWindow);
};

// A gadget that shows a line of text: Characters average characters wide when it shrink-wraps.
class TTextGadget : public TGadget {
public:
    enum TAlign { Left, Center, Right };

    TTextGadget(int id = 0, TBorderStyle border = Recessed, TAlign align = Left, unsigned numChars = 10,
                LPCWSTR text = nullptr, TFont* font = nullptr);

    // Repaints when the text changed.
    void SetText(LPCWSTR text);
    LPCWSTR GetText() const { return text_.c_str(); }
    TAlign GetAlign() const { return Align; }
    void SetAlign(TAlign align);
    unsigned GetNumChars() const { return NumChars; }
    void SetNumChars(unsigned numChars);

    // Width: NumChars average characters of the font; height: its cell height.
    void GetDesiredSize(TSize& size) override;
    void Paint(TDC& dc) override;

protected:
    TFont& FontToUse() const;

    TAlign Align;
    unsigned NumChars;
    std::unique_ptr<TFont> OwnFont;

private:
    std::wstring text_;
};

} // namespace owl
