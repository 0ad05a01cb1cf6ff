// The interactive axes of a graph window: a host drag-scale control made a child window of the graph
// window, whose observer calls become synchronous messages to the receivers of its sender (normally the
// graph window, which moves the drawer's domain or range).
#pragma once

#include "core/SimpleUnknownImp.h"
#include "graph/AxisScales.h"
#include "graph/GraphMessages.h"
#include "platform/owl/Window.h"

#include <utility>

KVT_INTERFACE_ID(IDragScaleObserver, IID_IDragScaleObserver);

namespace MGraph1 {

// What the graph window and the drawer ask of an axis; the base is an axis without a control.
class GraphDragScale : public MessSys::MessageSender {
public:
    ~GraphDragScale() override = default;
    virtual HRESULT OnBeginDrag(LONG axisId, LONG value);
    virtual HRESULT OnEndDrag(LONG axisId, LONG value);
    virtual HRESULT OnScalingChanged(LONG /*axisId*/, LONG /*value*/, const AxisTransform* /*pixelMap*/)
    {
        return S_OK;
    }
    virtual HRESULT OnAutoScale(LONG /*axisId*/) { return S_OK; }
    virtual HRESULT OnAxisEvent(LONG /*value1*/, LONG /*value2*/, LONG /*value3*/) { return S_OK; }
    // (min, max)
    virtual std::pair<double, double> GetLimits() { return {0.0, 1.0}; }
    virtual bool DrivesAxis() { return false; }
    // No reference added.
    virtual IUnknown* GetScale() { return nullptr; }
};

// The window part: made together with its parent (auto-create), it takes over the host control's window.
class CDragScale : public owl::TWindow {
public:
    CDragScale(owl::TWindow* parent, LONG creationFlags, LONG axisId, LONG value1 = 0, LONG value2 = -1);
    ~CDragScale() override;

    // A new control from the factory, its window taken over as this window. False, and no window,
    // when the factory, the control or its window cannot be had.
    bool Create() override;
    // The control's unit name; nothing without a control.
    virtual void SetUnitName(KVT::IKVTString* name);

    IAxisScale* control = nullptr; // one reference held
    LONG creationFlags;
    LONG value1, value2; // handed to the factory as they are
    LONG axisId;

    // The control paints itself.
    void EvPaint() { DefaultProcessing(); }

protected:
    void ReleaseControl();

    DECLARE_RESPONSE_TABLE(CDragScale);
};

class GraphDragScaleWindow : public GraphDragScale, public CDragScale, public NoDeleteUnknownImp1<IDragScaleObserver> {
public:
    GraphDragScaleWindow(owl::TWindow* parent, LONG creationFlags, LONG axisId, LONG value1 = 0, LONG value2 = -1);
    ~GraphDragScaleWindow() override;

    // CDragScale::Create, then this window observes the control.
    bool Create() override;

    // The control's calls, answered through the messages of GraphDragScale.
    STDMETHODIMP OnBeginDrag(LONG axisId, LONG value) override { return GraphDragScale::OnBeginDrag(axisId, value); }
    STDMETHODIMP OnEndDrag(LONG axisId, LONG value) override { return GraphDragScale::OnEndDrag(axisId, value); }
    // MsgScalingChanged with the control's unit map; a report without a pixel map is ignored.
    STDMETHODIMP OnScalingChanged(LONG axisId, LONG value, const AxisTransform* pixelMap) override;
    STDMETHODIMP OnAutoScale(LONG axisId) override;
    STDMETHODIMP OnAxisEvent(LONG, LONG, LONG) override { return S_OK; }

    // The control's visible range; (0, 1) without a control.
    std::pair<double, double> GetLimits() override;
    bool DrivesAxis() override { return control != nullptr; }
    IUnknown* GetScale() override { return control; }

    bool observerRegistered = false;
};

GraphDragScaleWindow* NewGraphDragScaleWindow(owl::TWindow* parent, LONG creationFlags, LONG axisId, LONG value1 = 0,
                                              LONG value2 = -1);

} // namespace MGraph1
