/*
 * Puts an axis scale into a child window and lets the mouse scroll or zoom its range. Window
 * messages reach Dispatch, which finds the control through the window's user data and passes them
 * to Handle. A press fixes the starting range and pixel map, each move computes a new range from
 * those, and Apply limits it to the bounds before storing it. Range changes, whether from a drag
 * or from SetVisibleRange, end in NotifyScaling, which repaints and tells the observers. The
 * window may be missing or destroyed early, so window_ is checked before use.
 */
#include "host/framework/DragScaleControl.h"

#include "platform/Windows.h"

#include <algorithm>
#include <sstream>

namespace {

constexpr wchar_t ClassName[] = L"HfwDragScale";

void RegisterOnce()
{
    // The static's initialiser runs once per process, on the first control that gets a window.
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        // Without this style Windows sends no WM_LBUTTONDBLCLK, and auto-scaling could not be
        // triggered.
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            return DragScaleControl::Dispatch(w, m, wp, lp);
        };
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = ClassName;
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
}

AxisScaleState ControlState(LONG flags, LONG axisId)
{
    AxisScaleState state;
    state.id = axisId;
    state.flags = flags;
    // Horizontal only when all bits of the mask are set; a partial match counts as vertical.
    state.horizontal = (flags & AxisScaleHorizontalBits) == AxisScaleHorizontalBits;
    return state;
}

} // namespace

template <class Call>
void DragScaleControl::Notify(const std::string& what, Call call)
{
    Log("notify " + what);
    // Walks a copy, because a callback may add or remove observers. The search in the live list
    // skips those removed by an earlier callback; those added meanwhile are first called at the
    // next notification.
    for (IDragScaleObserver* observer : std::vector<IDragScaleObserver*>(observers_))
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
            call(observer);
}

DragScaleControl::DragScaleControl(HWND parent, LONG flags, LONG axisId) : PlainAxisScale(ControlState(flags, axisId))
{
    // Without a valid parent the control stays windowless: the scale's state still works, but
    // GetWindow answers E_FAIL and presses do nothing.
    if (!IsWindow(parent))
        return;
    RegisterOnce();
    // Passes this as the creation parameter, which Dispatch picks up in WM_NCCREATE. Messages sent
    // during creation arrive while window_ is still null. The size stays zero until SetPixelRect.
    window_ = CreateWindowExW(0, ClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, nullptr, nullptr, this);
}

DragScaleControl::~DragScaleControl()
{
    if (window_ != nullptr && IsWindow(window_)) {
        // Detaches the control first, so the messages sent by DestroyWindow get default handling
        // and do not reach an object under destruction.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void* DragScaleControl::Find(REFIID iid)
{
    if (iid == IID_IOleWindow)
        return static_cast<IOleWindow*>(this);
    return PlainAxisScale::Find(iid);
}

STDMETHODIMP DragScaleControl::GetWindow(HWND* window)
{
    if (window == nullptr)
        return E_POINTER;
    *window = window_;
    return window_ != nullptr ? S_OK : E_FAIL;
}

STDMETHODIMP DragScaleControl::SetVisibleRange(const double* maxMin)
{
    const HRESULT hr = PlainAxisScale::SetVisibleRange(maxMin);
    // Observers hear of every accepted call, even when the range is the same as before; Apply, in
    // contrast, drops unchanged ranges.
    if (SUCCEEDED(hr))
        NotifyScaling();
    return hr;
}

STDMETHODIMP DragScaleControl::SetPixelRect(const RECT* band)
{
    const HRESULT hr = PlainAxisScale::SetPixelRect(band);
    if (SUCCEEDED(hr) && window_ != nullptr)
        MoveWindow(window_, band->left, band->top, band->right - band->left, band->bottom - band->top, TRUE);
    return hr;
}

void DragScaleControl::Repaint() const
{
    if (window_ != nullptr)
        InvalidateRect(window_, nullptr, TRUE);
}

STDMETHODIMP DragScaleControl::SetUnits(const AxisTransform* unitMap, KVT::IKVTString* units)
{
    const HRESULT hr = PlainAxisScale::SetUnits(unitMap, units);
    Repaint();
    return hr;
}

STDMETHODIMP DragScaleControl::SetTitle(KVT::IKVTString* title)
{
    const HRESULT hr = PlainAxisScale::SetTitle(title);
    Repaint();
    return hr;
}

STDMETHODIMP DragScaleControl::Show(VARIANT_BOOL show)
{
    const HRESULT hr = PlainAxisScale::Show(show);
    Repaint();
    return hr;
}

STDMETHODIMP DragScaleControl::AddObserver(IDragScaleObserver* observer)
{
    if (observer == nullptr)
        return E_POINTER;
    // Stored without a reference, so an observer must be removed before it goes away. One added
    // twice is called twice and needs two removals.
    observers_.push_back(observer);
    Log("AddObserver");
    return S_OK;
}

STDMETHODIMP DragScaleControl::RemoveObserver(IDragScaleObserver* observer)
{
    const auto at = std::find(observers_.begin(), observers_.end(), observer);
    if (at == observers_.end())
        return S_FALSE;
    observers_.erase(at);
    Log("RemoveObserver");
    return S_OK;
}

LRESULT DragScaleControl::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first message that carries the creation parameter; from here on the window knows its
    // control.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* control = reinterpret_cast<DragScaleControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (control == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window gets. Clearing both links keeps the destructor from destroying a
    // window that its parent has already taken down.
    if (message == WM_NCDESTROY) {
        control->window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    // Observers may let go of the control while it handles a message (not while it is being made).
    const bool hold = control->RefCount() > 0;
    if (hold)
        control->AddRef();
    // The result waits in a local because the Release below may destroy the control.
    const LRESULT result = control->Handle(window, message, wParam, lParam);
    if (hold)
        control->Release();
    return result;
}

LRESULT DragScaleControl::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: Paint(window); return 0;
    // Claims the background as erased, since Paint fills the whole client area itself; erasing
    // here as well would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: Press(Along(lParam)); return 0;
    case WM_MOUSEMOVE:
        if (drag_ != Drag::None)
            Move(Along(lParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: // a lost capture ends the drag as a release does
        if (drag_ != Drag::None)
            EndDrag();
        return 0;
    // Windows sends the first click's press and release beforehand, so observers see a begin and
    // end of a drag before OnAutoScale.
    case WM_LBUTTONDBLCLK: Notify("OnAutoScale", [&](IDragScaleObserver* o) { o->OnAutoScale(state_.id); }); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

void DragScaleControl::Paint(HWND window)
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The scale paints in band coordinates; the window's origin is the band's.
    POINT old{};
    // With a band starting at x = 100 the origin moves to -100, so what is drawn at 100 appears at
    // the window's left edge.
    SetViewportOrgEx(dc, -state_.band.left, -state_.band.top, &old);
    Draw(dc, nullptr, VARIANT_TRUE);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    EndPaint(window, &paint);
}

LONG DragScaleControl::Along(LPARAM point) const
{
    // These macros keep the sign, which matters during capture: a pointer left of or above the
    // window gives a negative offset.
    return state_.horizontal ? GET_X_LPARAM(point) : GET_Y_LPARAM(point);
}

// Inverts offset = (value + map offset) * scale with the map saved at the press, so conversions
// stay the same while the drag changes the visible range.
double DragScaleControl::ValueAt(LONG offset) const { return offset / pressMap_.scale - pressMap_.offset; }

void DragScaleControl::Press(LONG offset)
{
    const LONG length = state_.BandLength();
    if (length <= 0 || window_ == nullptr)
        return;
    pressOffset_ = offset;
    pressMinimum_ = state_.minimum;
    pressMaximum_ = state_.maximum;
    pressMap_ = state_.PixelMap();
    grabbed_ = ValueAt(offset);
    // The middle half scrolls and the outer quarters zoom. For a length of 400, offsets 100 to 299
    // scroll; below 100 the end at 400 is fixed, from 300 on the end at 0.
    if (offset >= length / 4 && offset < length - length / 4) {
        drag_ = Drag::Scroll;
    } else {
        // The end away from the pointer stays where it is.
        drag_ = Drag::Zoom;
        fixedOffset_ = offset < length / 4 ? length : 0;
        fixedValue_ = ValueAt(fixedOffset_);
    }
    // Capture keeps moves and the release coming when the pointer leaves the window.
    SetCapture(window_);
    Notify("OnBeginDrag", [&](IDragScaleObserver* o) { o->OnBeginDrag(state_.id, 0); });
}

void DragScaleControl::Move(LONG offset)
{
    if (drag_ == Drag::Scroll) {
        // Measured from the press and not from the last move, so rounding does not add up. At 4
        // pixels per unit, a drag from 100 to 120 shifts by -5, turning 0..100 into -5..95.
        const double shift = -(offset - pressOffset_) / pressMap_.scale;
        Apply(pressMinimum_ + shift, pressMaximum_ + shift, true);
        return;
    }
    // The grabbed value under the pointer, the fixed end in place: a new scale in pixels per unit, which
    // must keep its sign (the pointer may not cross the fixed end).
    const double scale = (offset - fixedOffset_) / (grabbed_ - fixedValue_);
    // The negated comparison also rejects a scale that is not a number.
    if (offset == fixedOffset_ || !(scale * pressMap_.scale > 0))
        return;
    const LONG otherOffset = fixedOffset_ == 0 ? state_.BandLength() : 0;
    // Example with 400 pixels showing 0..100: a press at 360 grabs 90 and fixes 0. Moving to 300
    // gives 300 / 90 = 3.33 pixels per unit, so the other end becomes 400 / 3.33 = 120.
    const double other = fixedValue_ + (otherOffset - fixedOffset_) / scale;
    // The sign of the scale decides which end is the larger value, hence the min and max.
    Apply(std::min(fixedValue_, other), std::max(fixedValue_, other), false);
}

void DragScaleControl::EndDrag()
{
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED at once; Handle then finds no
    // drag and OnEndDrag is not sent twice.
    drag_ = Drag::None;
    if (GetCapture() == window_)
        ReleaseCapture();
    Notify("OnEndDrag", [&](IDragScaleObserver* o) { o->OnEndDrag(state_.id, 0); });
}

bool DragScaleControl::Apply(double minimum, double maximum, bool scroll)
{
    // The upper bound is stored first. Bounds that are equal or reversed mean no limit.
    const double low = state_.bounds[1], high = state_.bounds[0];
    if (low < high) {
        // A scroll keeps its width and is pushed back inside: with bounds 0..100, -5..45 becomes
        // 0..50. A zoom, or a scroll range wider than the bounds, is clipped at each end instead.
        if (scroll && maximum - minimum <= high - low) {
            if (minimum < low)
                maximum += low - minimum, minimum = low;
            if (maximum > high)
                minimum -= maximum - high, maximum = high;
        } else {
            minimum = std::max(minimum, low);
            maximum = std::min(maximum, high);
        }
    }
    // Refuses empty ranges and those narrower than span, leaving the current range in place.
    if (!(maximum > minimum) || maximum - minimum < state_.span)
        return false;
    // Keeps observers from being called again while the pointer pushes on against a bound.
    if (minimum == state_.minimum && maximum == state_.maximum)
        return false;
    state_.minimum = minimum;
    state_.maximum = maximum;
    NotifyScaling();
    return true;
}

void DragScaleControl::NotifyScaling()
{
    Repaint();
    // All observers get this one copy, even if a callback changes the range meanwhile. The pointer
    // is valid only during the call.
    const AxisTransform map = state_.PixelMap();
    std::ostringstream call;
    call << "OnScalingChanged " << map.scale << ' ' << map.offset;
    Notify(call.str(), [&](IDragScaleObserver* o) { o->OnScalingChanged(state_.id, 0, &map); });
}
