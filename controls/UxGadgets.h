// Gadget windows and image button gadgets drawn with the visual-styles theme (when there is one) and with
// GDI+ images: the toolbar buttons of the module.
//
// A UxSizableButtonGadget paints a themed button background in the state of its bits (pressed, hot,
// disabled) and its image through a UxThemeUIFace: images without alpha get light grey as the
// transparent colour, a disabled gadget shows its image in grey. Without a theme the toolkit's button
// border is drawn instead.
#pragma once

#include "platform/gdiplus/GdiPlus.h"
#include "platform/owl/ButtonGadget.h"
#include "platform/owl/Gadget.h"
#include "platform/uxtheme/UxTheme.h"

#include <memory>
#include <string>

namespace KVTControls {

// The theme class of a selector: 1 "BUTTON", any other value "TOOLBAR".
LPCWSTR ThemeClassOf(int selector);

// A gadget window that holds a theme and tracks the mouse for its image buttons' hot look.
class UxGadgetWindow : public owl::TGadgetWindow {
public:
    // font: owned (null: the toolkit's gadget-window font); module: where the images come from (null: the
    // parent's).
    explicit UxGadgetWindow(owl::TWindow* parent, owl::TFont* font = nullptr, owl::TModule* module = nullptr);
    ~UxGadgetWindow() override;

    LPCWSTR GetClassName() override { return L"UxGadgetWindow"; }
    HTHEME Theme() const { return theme_; }
    int ThemeSelector() const { return selector_; }
    void SetThemeSelector(int selector) { selector_ = selector; }
    bool MouseTracked() const { return mouseTracked_; }

    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    void EvMouseLeave();
    // Reopens the theme of the selector's class; the answer is whether one is open.
    LRESULT EvThemeChanged(WPARAM, LPARAM);

protected:
    void CloseTheme();

private:
    bool mouseTracked_ = false;
    HTHEME theme_ = nullptr;
    int selector_ = 1;

    DECLARE_RESPONSE_TABLE(UxGadgetWindow);
};

// The same as a child window without border.
class UxBorderlessGadgetWindow : public UxGadgetWindow {
public:
    explicit UxBorderlessGadgetWindow(owl::TWindow* parent, owl::TFont* font = nullptr, owl::TModule* module = nullptr);
};

// A face drawn in a rectangle: a text or an image (one frame of it), in a button state.
class UxThemeUIFace {
public:
    enum Kind { Text = 0, Image = 1 };
    enum State { Normal, Down, Disabled, Indeterminate, Default };

    UxThemeUIFace(const RECT& rect, Gdiplus::Image* image, SIZE frame);
    UxThemeUIFace(const RECT& rect, std::wstring text, UINT format, COLORREF color);
    virtual ~UxThemeUIFace();

    Kind GetKind() const { return kind_; }
    // Draws the face with its top left at origin (the image) or in the rectangle (the text), clipped to
    // the rectangle.
    void Paint(HDC dc, POINT origin, State state) const;

    // The colour matrix of the disabled image: each colour channel becomes the same grey.
    static const Gdiplus::ColorMatrix& GreyMatrix();

private:
    Kind kind_;
    RECT rect_;
    std::wstring text_;
    UINT format_ = 0;
    COLORREF color_ = 0;
    Gdiplus::Image* image_ = nullptr;
};

// An image button gadget: command 1006, image only, a toggle, enabled and up when built.
class UxSizableButtonGadget : public owl::TButtonTextGadget {
public:
    static constexpr int CommandId = 1006;
    // State bits.
    static constexpr unsigned Pressed = 1, Hot = 2, Disabled = 8;
    enum ImageKind { NormalImage = 0, DownImage = 1 };

    explicit UxSizableButtonGadget(UINT glyphId);
    ~UxSizableButtonGadget() override;

    void GetDesiredSize(owl::TSize& size) override;
    void SetBounds(const owl::TRect& rect) override;
    void CommandEnable() override;
    void SysColorChange() override;
    void Created() override;
    void Paint(owl::TDC& dc) override;
    void PaintBorder(owl::TDC& dc) override;
    void MouseEnter(UINT modKeys, const owl::TPoint& point) override;
    void MouseLeave(UINT modKeys, const owl::TPoint& point) override;
    void LButtonDown(UINT modKeys, const owl::TPoint& point) override;
    void LButtonUp(UINT modKeys, const owl::TPoint& point) override;
    void PaintFace(owl::TDC& dc, const owl::TRect& inner) override;
    // The images come from GDI+, not from a glyph DIB.
    owl::TDib* GetGlyphDib() override { return nullptr; }
    void Layout(const owl::TRect& inner, owl::TRect& textRect, owl::TRect& imageRect) override;
    virtual void PaintText(owl::TDC& dc, const owl::TRect& textRect);
    // Takes image (owned) as the normal or the down image and gives back the one it replaces.
    virtual Gdiplus::Bitmap* SetImage(ImageKind which, Gdiplus::Bitmap* image);
    virtual LPCWSTR ClassName() const { return L"UxSizableButtonGadget"; }
    // The content size of the image (loading it on the first call when none was set).
    virtual SIZE ImageDesiredSize();
    virtual void RefreshImageSize();
    virtual void PaintThemedBackground(owl::TDC& dc);

    unsigned StateBits() const { return bits_; }
    HTHEME Theme() const { return theme_; }
    int ThemeSelector() const { return selector_; }
    Gdiplus::Bitmap* Image(ImageKind which) const { return which == NormalImage ? normal_.get() : down_.get(); }
    SIZE ImageSize() const { return imageSize_; }
    // A strip of square frames: max(1, width / height) frames of width / frames.
    int FrameCount() const;
    SIZE FrameSize() const;
    POINT ImageOrigin() const { return imageOrigin_; }
    // The theme state of the background: 4 disabled, 3 pressed or down, 2 hot, 1 normal.
    int ThemeState() const;
    bool IgnoresSetCheck() const { return IgnoreSetCheck; }

protected:
    void OpenTheme(HWND window);
    void CloseTheme();
    // The image area at once through a client DC.
    void RepaintImage();
    void FillPressed(owl::TDC& dc);
    void SyncDisabled(bool clearHot);

    HTHEME theme_ = nullptr;
    unsigned bits_ = 0;
    int selector_ = 1;
    owl::TRect textRect_;
    owl::TRect imageRect_;
    std::unique_ptr<Gdiplus::Bitmap> normal_;
    std::unique_ptr<Gdiplus::Bitmap> down_;
    SIZE imageSize_{0, 0};
    POINT imageOrigin_{0, 0};
    bool imageLoadTried_ = false;
};

// The same button without the parent's background under it; it stays hot while disabled and paints its
// themed background only inside a window.
class UxCustomButtonGadget : public UxSizableButtonGadget {
public:
    explicit UxCustomButtonGadget(UINT glyphId) : UxSizableButtonGadget(glyphId) {}
    LPCWSTR ClassName() const override { return L"UxCustomButtonGadget"; }
    void PaintThemedBackground(owl::TDC& dc) override;
};

// The command enabler of one image button gadget.
class UxSizableButtonGadgetEnabler : public owl::TCommandEnabler {
public:
    UxSizableButtonGadgetEnabler(HWND receiver, UxSizableButtonGadget& gadget);
    void Enable(bool enable = true) override;
    void SetText(LPCWSTR text) override;
    void SetCheck(int state) override;

private:
    UxSizableButtonGadget& gadget_;
};

// The image of the "PNG" resource id of module redrawn into a new 32-bit ARGB bitmap of its size; null
// when there is no such resource or it does not decode.
Gdiplus::Bitmap* LoadArgbPngResource(UINT id, HINSTANCE module);

} // namespace KVTControls
