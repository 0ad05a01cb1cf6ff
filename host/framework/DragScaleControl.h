// The framework's drag-scale control (factory slot 7): a plain axis scale that is also a child window of
// the graph window, lying on its axis band. The user scrolls the axis by dragging its middle half and
// zooms by dragging an outer quarter (the far end stays, the grabbed value stays under the pointer);
// a double click asks for auto-scaling. Observers hear of every change, in the order they were added.
//
// Observer calls go to the scale log as well: "100 notify OnBeginDrag", "100 notify OnScalingChanged 40 0",
// "100 notify OnEndDrag", "100 notify OnAutoScale".
#pragma once

#include "host/framework/AxisScale.h"

#include <string>
#include <vector>

class DragScaleControl final : public PlainAxisScale, public IOleWindow {
public:
    // A child window of parent; null window when parent is no window.
    DragScaleControl(HWND parent, LONG flags, LONG axisId);

    HWND Window() const noexcept { return window_; }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return PlainAxisScale::QueryInterface(iid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return PlainAxisScale::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return PlainAxisScale::Release(); }

    // An accepted range is reported to the observers at once.
    STDMETHODIMP SetVisibleRange(const double* maxMin) override;
    // The window moves onto the band.
    STDMETHODIMP SetPixelRect(const RECT* band) override;
    // Whatever changes the picture repaints the window.
    STDMETHODIMP SetUnits(const AxisTransform* unitMap, KVT::IKVTString* units) override;
    STDMETHODIMP SetTitle(KVT::IKVTString* title) override;
    STDMETHODIMP Show(VARIANT_BOOL show) override;
    STDMETHODIMP AddObserver(IDragScaleObserver* observer) override;
    STDMETHODIMP RemoveObserver(IDragScaleObserver* observer) override;

    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // The window procedure of the control's class.
    static LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    ~DragScaleControl() override;
    void* Find(REFIID iid) override;
    LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void Paint(HWND window);
    double ValueAt(LONG offset) const; // through the pixel map of the press
    void Press(LONG offset);
    void Move(LONG offset);
    void EndDrag();
    // The range cut to the bounds and to the smallest span; a scroll keeps its span by shifting back.
    bool Apply(double minimum, double maximum, bool scroll);
    void NotifyScaling();
    void Repaint() const;
    LONG Along(LPARAM point) const; // the pointer's offset along the band
    // Logs what, then calls every observer present now that is still present at its turn.
    template <class Call>
    void Notify(const std::string& what, Call call);

    enum class Drag { None, Scroll, Zoom };

    HWND window_ = nullptr;
    std::vector<IDragScaleObserver*> observers_; // not held
    Drag drag_ = Drag::None;
    LONG pressOffset_ = 0;
    double pressMinimum_ = 0, pressMaximum_ = 0, grabbed_ = 0;
    AxisTransform pressMap_;
    LONG fixedOffset_ = 0; // a zoom keeps the value at this offset
    double fixedValue_ = 0;
};
