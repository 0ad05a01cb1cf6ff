// The "ECG Waterfall Plot" view: every averaged beat of the analysis as one row of a three-dimensional
// surface drawn with OpenGL into the view's own window, turned with the mouse (arcball) or the arrow keys.
#pragma once

// First: the view base's event handler is declared before the window headers rename DispatchMessage.
#include "views/ECGViewBase.h"

#include "hostframework/HostId.h"
#include "platform/gl/Wgl.h"
#include "platform/owl/Control.h"

struct AveragedBeat;

namespace waterfall {

// A rotation by angle degrees about the unit axis (x, y, z).
struct Rotation {
    float angle = 30.0f;
    float x = 1.0f, y = 0.0f, z = 0.0f;
};

struct Vector {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Colour {
    float red = 0.0f, green = 0.0f, blue = 0.0f;
};

// The colour of normalised amplitude t (0 .. 1): dark blue through cyan, green and yellow to dark red.
Colour ColourMap(float t);

// The normalisation of the samples: t = (v - offset) x scale clamped to 0 .. 1. Flat samples (largest not
// above smallest) give t = 0.5 for every one instead of an infinite scale.
struct Normalisation {
    float offset = 0.0f;
    float scale = 1.0f;
    bool flat = false;
    float T(float value) const;
};
Normalisation NormalisationOf(bool seen, float smallest, float largest);

// rotation followed by increment (quaternion product increment x rotation). A product of angle 0 (|w|
// within 1e-7 of 1) is 0 degrees about (1, 0, 0); w is clamped to -1 .. 1 against rounding.
Rotation Compose(const Rotation& rotation, const Rotation& increment);

// The arcball's vector of point (x, y) for a sphere of radius about (centreX, centreY).
Vector SphereVector(int x, int y, int centreX, int centreY, float radius);

// The rotation that turns start onto current; false (no increment) when either is zero or they are
// parallel (|s x c| at most 1e-6 |s| |c|), where the axis is undefined.
bool Increment(const Vector& start, const Vector& current, Rotation& increment);

} // namespace waterfall

class OpenGLView final : public ECGViewBase {
public:
    static constexpr const GUID& ViewGuid = WaterfallViewGUID;
    static constexpr const wchar_t* ViewName = L"ECG Waterfall Plot";
    static constexpr int ResetId = 1000;
    static constexpr int LabelId = 1001;
    static constexpr float InitialZoom = -3.3f;
    static constexpr const wchar_t* LabelText = L"No Data Analyzed";

    OpenGLView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
               IHostView* hostView);
    // The context and the held DC go also when the window is deleted without its clean-up.
    ~OpenGLView() override;

    ViewKind GetViewKind() const override { return WaterfallViewKind; }
    const wchar_t* GetViewName() const override { return ViewName; }
    void GetCopyCommandText(KVT::String& text) override { text = ECGViewText(192); }
    void GetPrintCommandText(KVT::String& text) override { text = ECGViewText(193); }
    LONG UpdateFromDocument() override;
    void RenderToDC(HDC dc, HDC attributeDc, const RECT& rect) override;

    // The averages the frame draws: all, less an open last one.
    int32_t FrameCount() const;
    void DrawFrame();
    void DrawWaterfall();

    void EvPaint();
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC) { return false; }
    void EvLButtonDown(UINT keys, const owl::TPoint& point);
    void EvMouseMove(UINT keys, const owl::TPoint& point);
    void EvLButtonUp(UINT keys, const owl::TPoint& point);
    void EvLButtonDblClk(UINT keys, const owl::TPoint& point);
    bool EvMouseWheel(UINT keys, int delta, const owl::TPoint& point);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    void CmReset();
    void OnDisplaySettingsChanged() {}

    HGLRC context = nullptr;
    // The window's DC, taken once when the window is made and given back when it goes: every frame,
    // resize and print draws through it, and its pixel format stays set for every later context.
    HDC windowDc = nullptr;
    bool contextReady = false;
    bool dragging = false;
    waterfall::Rotation rotation;
    waterfall::Rotation dragStart;
    float zoom = InitialZoom;
    waterfall::Normalisation normalisation;
    int32_t frameCount = 0;
    owl::TButton* reset = nullptr;
    owl::TStatic* label = nullptr;
    float radius = 0.0f;
    int centreX = 0, centreY = 0;
    waterfall::Vector start, current;

    // Test hook: context creation fails while set.
    static inline bool failContextCreation = false;

protected:
    void SetupWindow() override;
    void CleanupWindow() override;

private:
    bool CreateGLContext();
    void DeleteGLContext();
    void ReleaseWindowDc();
    // The analyser's normalisation and frame count for the next frame.
    void PrepareFrame();
    // The label centred in a client area of width x height.
    void PlaceLabel(int width, int height);
    void Strip(const AveragedBeat& a, const AveragedBeat* b, float zA, float zB);

    DECLARE_RESPONSE_TABLE(OpenGLView);
    HFW_DECLARE_EVENT_TABLE(OpenGLView)
};
