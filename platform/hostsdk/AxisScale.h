// The host's axis scales: the factory, the scale's interfaces and the observer of drag-scale controls.
//
// Ranges cross these interfaces as {maximum, minimum}.
#pragma once

#include "platform/com/Variant.h"
#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// A linear map: (value + offset) × scale. As a pixel map it gives the pixel offset from the plot area's
// origin; as a unit map the displayed value.
struct AxisTransform {
    double scale = 1.0;
    double offset = 0.0;
};

// One element of a scale's tick list: the tick's pixel offset from the axis band's origin.
struct AxisTickPosition {
    LONG offset = 0;
    LONG reserved = 0;
};

inline constexpr IID IID_IAxisScaleFactory = "{EBAD47D2-A398-11D3-80C0-005004AD3C53}"_guid;
inline constexpr IID IID_IAxisScaleLimits = "{EBAD47D1-A398-11D3-80C0-005004AD3C53}"_guid;
inline constexpr IID IID_IDragScaleObserver = "{EBAD47D0-A398-11D3-80C0-005004AD3C53}"_guid;
inline constexpr IID IID_IAxisScaleRenderer = "{CDD20818-F236-4416-88AC-3631F931A539}"_guid;
inline constexpr IID IID_IAxisScale = "{4728A711-5ED4-48A0-8063-9DB250B79DAF}"_guid; // host's own
inline constexpr IID IID_IOleWindow = "{00000114-0000-0000-C000-000000000046}"_guid;

// Option bits of a scale.
inline constexpr LONG AxisScaleReady = 0x8000;

// Creation flags: the two low bits set mark the horizontal axis.
inline constexpr LONG AxisScaleHorizontalBits = 3;

struct IDragScaleObserver;

// Every scale object answers this first.
struct IAxisScale : public IUnknown {
    // The unit map (null: unchanged) and the unit name (null: unchanged).
    STDMETHOD(SetUnits)(const AxisTransform* unitMap, KVT::IKVTString* units) PURE;
    // The unit map; the unit name as a new string when units is not null.
    STDMETHOD(GetUnits)(AxisTransform* unitMap, KVT::IKVTString** units) PURE;
    STDMETHOD(SetVisibleRange)(const double* maxMin) PURE;
    STDMETHOD(GetVisibleRange)(double* maxMin) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    // The axis band, in the coordinates the scale is drawn in.
    STDMETHOD(SetPixelRect)(const RECT* band) PURE;
    // The map from data values to pixels from the band's origin; map comes in as {1, 0}.
    STDMETHOD(GetPixelMap)(LONG* value, AxisTransform* map) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    // The band width in pixels the axis needs on dc with labels of pointSize; reserved is 0.
    STDMETHOD(MeasureMargin)(LONG pointSize, HDC dc, LONG reserved, LONG* margin) PURE;
    // The offset of the last grid line from the band's origin and the (negative) step between lines.
    STDMETHOD(GetRegularTicks)(double* value, double* lastOffset, double* step) PURE;
    STDMETHOD(SetTitle)(KVT::IKVTString* title) PURE;
    STDMETHOD(Show)(VARIANT_BOOL show) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    // With paint true the band is painted now; false brackets a render into a print or copy DC.
    STDMETHOD(Draw)(HDC dc, HDC attributeDc, VARIANT_BOOL paint) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved23() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    // Drag-scale controls only.
    virtual HRESULT STDMETHODCALLTYPE AddObserver(IDragScaleObserver*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE RemoveObserver(IDragScaleObserver*) { return E_NOTIMPL; }
};

struct IAxisScaleLimits : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved20() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    // The range auto-scaling restores, {maximum, minimum}.
    STDMETHOD(SetDataLimits)(const double* maxMin) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved24() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved26() { return E_NOTIMPL; }
    // How far dragging and zooming may reach.
    STDMETHOD(SetBounds)(double maximum, double minimum) PURE;
    // The smallest span the axis may be zoomed to; reserved is 0.
    STDMETHOD(SetSpan)(double span, double reserved) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved29() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved31() { return E_NOTIMPL; }
    STDMETHOD(GetOptions)(LONG* options) PURE;
    STDMETHOD(SetOptions)(LONG options) PURE;
    // A state object standing for the scale as it is now (one reference for the caller); reserved is 0.
    STDMETHOD(SaveState)(LONG reserved, IUnknown** state) PURE;
};

struct IAxisScaleRenderer : public IUnknown {
    STDMETHOD(GetTickCount)(LONG* count) PURE;
    // Fills up to count elements and reports how many it wrote.
    STDMETHOD(GetTickPositions)(LONG count, AxisTickPosition* ticks, LONG* written) PURE;
    // The axis band; fails while the scale has none.
    STDMETHOD(GetAxisRect)(RECT* band) PURE;
};

struct IAxisScaleFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    // A windowed axis scale in parent; value1 is 0, value2 -1.
    STDMETHOD(CreateDragScaleControl)
    (HWND parent, LONG value1, LONG value2, LONG flags, LONG axisId, IAxisScale** scale) PURE;
    // A plain axis scale (one reference for the caller); reserved is 0.
    STDMETHOD(CreateAxisScale)(LONG reserved, LONG axisId, LONG flags, IAxisScale** scale) PURE;
};

// The window of an in-place object: a drag-scale control answers it with its own window.
struct IOleWindow : public IUnknown {
    STDMETHOD(GetWindow)(HWND* window) PURE;
    STDMETHOD(ContextSensitiveHelp)(BOOL enterMode) PURE;
};

// Implemented by the module, called by a drag-scale control.
struct IDragScaleObserver : public IUnknown {
    STDMETHOD(OnBeginDrag)(LONG axisId, LONG value) PURE;
    STDMETHOD(OnEndDrag)(LONG axisId, LONG value) PURE;
    STDMETHOD(OnScalingChanged)(LONG axisId, LONG value, const AxisTransform* pixelMap) PURE;
    STDMETHOD(OnAutoScale)(LONG axisId) PURE;
    STDMETHOD(OnAxisEvent)(LONG value1, LONG value2, LONG value3) PURE;
};
