/*
 * Hosts an axis control from a factory as an OWL child window and turns the control's callbacks
 * into messages. Create obtains the control, finds its window and subclasses it; the derived class
 * then registers as observer, so drags and scaling changes arrive as calls and leave through Send
 * as objects on the stack. Teardown runs in reverse: the derived destructor stops observing while
 * the control is still held, then the base destroys the window and drops the reference.
 */
#include "graph/GraphDragScale.h"

namespace MGraph1 {

// clang-format off
DEFINE_RESPONSE_TABLE1(CDragScale, owl::TWindow)
    EV_WM_PAINT,
END_RESPONSE_TABLE;
// clang-format on

HRESULT GraphDragScale::OnBeginDrag(LONG axisId, LONG)
{
    const MsgBeginDrag message(axisId);
    Send(&message);
    return S_OK;
}

HRESULT GraphDragScale::OnEndDrag(LONG axisId, LONG)
{
    const MsgEndDrag message(axisId);
    Send(&message);
    return S_OK;
}

// --- CDragScale ---

CDragScale::CDragScale(owl::TWindow* parent, LONG flags, LONG id, LONG v1, LONG v2)
    : owl::TWindow(parent, nullptr, nullptr), creationFlags(flags), value1(v1), value2(v2), axisId(id)
{
    SetFlag(owl::wfAutoCreate);
}

CDragScale::~CDragScale()
{
    // The window goes first, while the control behind it is still referenced.
    Destroy(0);
    ReleaseControl();
}

void CDragScale::ReleaseControl()
{
    if (control != nullptr)
        control->Release();
    control = nullptr;
}

bool CDragScale::Create()
{
    ReleaseControl();
    IAxisScaleFactory* factory = GetScaleFactory();
    if (factory == nullptr || GetParentO() == nullptr)
        return false;
    IAxisScale* made = nullptr;
    if (FAILED(factory->CreateDragScaleControl(GetParentH(), value1, value2, creationFlags, axisId, &made)) ||
        made == nullptr)
        return false;
    IOleWindow* oleWindow = nullptr;
    HWND window = nullptr;
    // On failure the window interface, if obtained, and the control are both released, and control
    // stays null.
    if (FAILED(made->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow))) || oleWindow == nullptr ||
        FAILED(oleWindow->GetWindow(&window)) || window == nullptr) {
        if (oleWindow != nullptr)
            oleWindow->Release();
        made->Release();
        return false;
    }
    // The factory's reference moves into control without an AddRef, so made must not be released
    // from here on.
    control = made;
    Handle = window;
    SubclassWindowFunction();
    GetWindowTextTitle();
    GetHWndState(false);
    SetFlag(owl::wfAlias | owl::wfFullyCreated);
    oleWindow->Release();
    return true;
}

void CDragScale::SetUnitName(KVT::IKVTString* name)
{
    if (control != nullptr)
        control->SetUnits(nullptr, name);
}

// --- GraphDragScaleWindow ---

GraphDragScaleWindow::GraphDragScaleWindow(owl::TWindow* parent, LONG flags, LONG id, LONG v1, LONG v2)
    : CDragScale(parent, flags, id, v1, v2)
{
    Attr.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

GraphDragScaleWindow::~GraphDragScaleWindow()
{
    if (observerRegistered && control != nullptr)
        control->RemoveObserver(this);
    observerRegistered = false;
}

bool GraphDragScaleWindow::Create()
{
    const bool created = CDragScale::Create();
    // The base clears control before it tries anything, so a non-null pointer here means this
    // attempt succeeded.
    if (control != nullptr) {
        control->AddObserver(this);
        observerRegistered = true;
    }
    return created;
}

STDMETHODIMP GraphDragScaleWindow::OnScalingChanged(LONG id, LONG, const AxisTransform* pixelMap)
{
    if (pixelMap == nullptr)
        return S_OK;
    // Without a control the receivers get {1.0, 0}. The map lives in this stack frame, so they
    // must copy what they want to keep.
    AxisTransform unitMap{1.0, 0};
    if (control != nullptr)
        control->GetUnits(&unitMap, nullptr);
    const MsgScalingChanged message(pixelMap, &unitMap, id);
    Send(&message);
    return S_OK;
}

STDMETHODIMP GraphDragScaleWindow::OnAutoScale(LONG id)
{
    const MsgAutoScale message(id);
    Send(&message);
    return S_OK;
}

std::pair<double, double> GraphDragScaleWindow::GetLimits()
{
    // The control writes the maximum first: {5, 2} is returned as (2, 5).
    double maxMin[2] = {1.0, 0.0};
    if (control == nullptr || FAILED(control->GetVisibleRange(maxMin)))
        return {0.0, 1.0};
    return {maxMin[1], maxMin[0]};
}

GraphDragScaleWindow* NewGraphDragScaleWindow(owl::TWindow* parent, LONG flags, LONG id, LONG v1, LONG v2)
{
    return new GraphDragScaleWindow(parent, flags, id, v1, v2);
}

} // namespace MGraph1
