// Graph windows: a child window that is its own drawer. The window sizes the drawer inside insets,
// paints it through a back buffer kept while the size stays, forwards the mouse, tracks when the mouse
// leaves and shows the graph's popup menu; the full graph window owns the two axis controls and turns
// their drag, scaling and auto-scale reports into changes of the domain and range.
#pragma once

#include "graph/Graph2DDrawer.h"
#include "graph/GraphDragScale.h"
#include "graph/GraphGraticule.h"
#include "graph/GraphMenu.h"
#include "platform/owl/Window.h"

#include <memory>
#include <vector>

namespace MGraph1 {

class GraphWindowBase : public owl::TWindow {
public:
    GraphWindowBase(owl::TWindow* parent, LPCWSTR title = nullptr, owl::TModule* module = nullptr);
    ~GraphWindowBase() override;

    // Invalidates the window (with erase) when redraw is set and it has a handle.
    virtual void Resize(const RECT& rect, bool redraw);
    // The base fills rect light grey.
    virtual void PaintContent(HDC dc, bool erase, const RECT& rect);
    virtual void OnMouseLeave() {}

    void EvRButtonDown(UINT modKeys, const owl::TPoint& point);
    // Through the back buffer: white, PaintContent, one copy to the screen.
    void EvPaint();
    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    void EvSize(UINT sizeType, const owl::TSize& size);
    bool EvEraseBkgnd(HDC dc);
    void EvMouseLeave();

    bool mouseTracking = false; // a leave notice has been asked for
    int leftInset = 5, topInset = 5, rightInset = 5, bottomInset = 5;
    GraphMenu menu;
    bool menuEnabled = false;

    HBITMAP BackBuffer() const noexcept { return backBuffer_; }

protected:
    RECT Inner(const RECT& rect) const;

private:
    HBITMAP backBuffer_ = nullptr;
    int backWidth_ = -1, backHeight_ = -1;

    DECLARE_RESPONSE_TABLE(GraphWindowBase);
};

// The window that is its drawer.
template <class Drawer>
class GraphWindow : public GraphWindowBase, public Drawer {
public:
    GraphWindow(owl::TWindow* parent, LPCWSTR title = nullptr, owl::TModule* module = nullptr)
        : GraphWindowBase(parent, title, module), Drawer(0, 0)
    {
        Drawer::owner = this;
    }

    using owl::TWindow::Invalidate;
    bool Receive(const MessSys::Message*) override { return false; }

    void SetupWindow() override
    {
        owl::TWindow::SetupWindow();
        Drawer::ownerId = GetId();
        Resize(GetClientRect(), false);
    }
    // The drawer's rectangle is rect inside the insets; one with a negative side changes nothing.
    void Resize(const RECT& rect, bool redraw) override
    {
        if (redraw && GetHandle() != nullptr)
            owl::TWindow::Invalidate(true);
        const RECT inner = Inner(rect);
        if (inner.right - inner.left < 0 || inner.bottom - inner.top < 0)
            return;
        Drawer::rect = inner;
        Drawer::Layout(inner, true);
    }
    void PaintContent(HDC dc, bool erase, const RECT& rect) override { Drawer::Draw(dc, erase, Inner(rect)); }
    // Both the window's and the drawer's: the drawer's mouse receivers hear of it.
    void OnMouseLeave() override { Drawer::OnMouseLeave(); }
};

// Adds the axis controls: x (flags 110035, id 100) and y (110032, 101), made with the window.
template <class Drawer>
class Graph2DWindowBase : public GraphWindow<Drawer> {
public:
    static constexpr LONG XAxisId = 100;
    static constexpr LONG YAxisId = 101;

    Graph2DWindowBase(owl::TWindow* parent, LPCWSTR title = nullptr, owl::TModule* module = nullptr)
        : GraphWindow<Drawer>(parent, title, module)
    {
        xAxis_ = NewGraphDragScaleWindow(this, 110035, XAxisId, 0, -1);
        yAxis_ = NewGraphDragScaleWindow(this, 110032, YAxisId, 0, -1);
        xAxis_->AddReceiver(this);
        yAxis_->AddReceiver(this);
        delete this->graticule_;
        this->graticule_ = new GraphGraticule(this->displayInfo_, xAxis_->GetScale(), yAxis_->GetScale());
    }
    ~Graph2DWindowBase() override
    {
        xAxis_->RemoveReceiver(this);
        yAxis_->RemoveReceiver(this);
        xTokens_.clear();
        yTokens_.clear();
        delete yAxis_;
        delete xAxis_;
    }

    void SetupWindow() override
    {
        owl::TWindow::SetupWindow(); // makes the axis controls too
        Drawer::ownerId = this->GetId();
        this->Resize(this->GetClientRect(), false);
        this->AttachScales(static_cast<IAxisScale*>(xAxis_->GetScale()), static_cast<IAxisScale*>(yAxis_->GetScale()),
                           xAxis_->DrivesAxis(), yAxis_->DrivesAxis());
        this->Resize(this->GetClientRect(), false); // lays the new scales out
        if (!this->isSetUp) {
            this->OnFirstRender();
            this->isSetUp = true;
        }
    }

    // The window goes: an axis drag in progress gives its tokens back, as its end would never come.
    void CleanupWindow() override
    {
        xTokens_.clear();
        yTokens_.clear();
        owl::TWindow::CleanupWindow();
    }

    // The four axis messages of the two controls; anything else, or another axis id, answers false.
    bool Receive(const MessSys::Message* message) override
    {
        if (auto* begin = dynamic_cast<const MsgBeginDrag*>(message)) {
            if (!IsAxis(begin->axisId))
                return false;
            const bool x = begin->axisId == XAxisId;
            x ? this->SaveXScaleState() : this->SaveYScaleState();
            (x ? xTokens_ : yTokens_).push_back(std::make_unique<typename Drawer::UpdateLock>(*this, x));
            return true;
        }
        if (auto* end = dynamic_cast<const MsgEndDrag*>(message)) {
            if (!IsAxis(end->axisId))
                return false;
            const bool x = end->axisId == XAxisId;
            auto& tokens = x ? xTokens_ : yTokens_;
            if (!tokens.empty())
                tokens.pop_back();
            Apply(x);
            return true;
        }
        if (auto* scaling = dynamic_cast<const MsgScalingChanged*>(message)) {
            if (!IsAxis(scaling->axisId))
                return false;
            if (scaling->axisId == XAxisId) {
                this->StoreXPixelMap(*scaling->pixelMap);
                this->StoreXUnitMap(*scaling->unitMap);
            } else {
                this->StoreYPixelMap(*scaling->pixelMap);
                this->StoreYUnitMap(*scaling->unitMap);
            }
            Apply(scaling->axisId == XAxisId);
            return true;
        }
        if (auto* autoScale = dynamic_cast<const MsgAutoScale*>(message)) {
            if (!IsAxis(autoScale->axisId))
                return false;
            if (autoScale->axisId == XAxisId) {
                const auto [min, max] = this->GetXDataLimits();
                this->SetDomain(min, max);
            } else {
                const auto [min, max] = this->GetYDataLimits();
                this->SetRange(min, max);
            }
            return true;
        }
        return false;
    }

    GraphDragScaleWindow* XAxis() const noexcept { return xAxis_; }
    GraphDragScaleWindow* YAxis() const noexcept { return yAxis_; }

private:
    static bool IsAxis(LONG id) { return id == XAxisId || id == YAxisId; }
    // The control's visible range becomes the domain (x) or range (y).
    void Apply(bool x)
    {
        const auto [min, max] = (x ? xAxis_ : yAxis_)->GetLimits();
        x ? this->ApplyDomain(min, max) : this->ApplyRange(min, max);
    }

    GraphDragScaleWindow* xAxis_;
    GraphDragScaleWindow* yAxis_;
    std::vector<std::unique_ptr<typename Drawer::UpdateLock>> xTokens_, yTokens_;
};

// The graph window of the plots: the drawer's cursor drags and clicks on top of the inherited handling.
class Graph2DWindow : public Graph2DWindowBase<Graph2DDrawer> {
public:
    Graph2DWindow(owl::TWindow* parent, LPCWSTR title = nullptr, owl::TModule* module = nullptr)
        : Graph2DWindowBase<Graph2DDrawer>(parent, title, module)
    {}

    void EvLButtonUp(UINT modKeys, const owl::TPoint& point) { OnLButtonUp(point.x, point.y, modKeys); }
    void EvLButtonDown(UINT, const owl::TPoint& point) { OnLButtonDown(point.x, point.y); }
    void EvMouseMove(UINT modKeys, const owl::TPoint& point);
    // Losing the capture (to another window, or a cancel) breaks a cursor drag off.
    LRESULT EvCaptureChanged(WPARAM wParam, LPARAM lParam);
    void EvCancelMode();

    DECLARE_RESPONSE_TABLE(Graph2DWindow);
};

} // namespace MGraph1
