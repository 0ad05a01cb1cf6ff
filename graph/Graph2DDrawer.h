// The engine of every 2-D graph: two host axis scales, the maps from data to pixels, the plotters (drawn
// into a cached render) and overlays (drawn on top at every paint), the x domain and y range, and the
// messages that report redraws and domain or range changes.
#pragma once

#include "graph/AxisScales.h"
#include "graph/GraphDrawer.h"
#include "graph/GraphMessages.h"

#include <string>
#include <utility>
#include <vector>

namespace owl {
class TWindow;
}

namespace MGraph1 {

class GraphGraticule;

class GraphBase {
public:
    GraphBase() = default;
    GraphBase(const GraphBase&) = delete;
    GraphBase& operator=(const GraphBase&) = delete;
    virtual ~GraphBase() = default;
    virtual void Layout(const RECT& rect, bool flag) = 0;
    virtual void OnFirstRender() {}

    owl::TWindow* owner = nullptr; // null for a windowless drawer
    RECT rect{0, 0, 100, 100};     // in the owner's client coordinates
    bool isSetUp = false;
};

class GraphDisplayInfo {
public:
    virtual ~GraphDisplayInfo() = default;
    int32_t value1 = 1;   // kept for the owner, not interpreted
    int32_t value2 = 175; // kept for the owner, not interpreted
    COLORREF gridColour = 0xFFAFAF;
    int32_t gridDots = 0; // nonzero: a dot at each crossing; 0: dotted lines
    bool gridShown = true;
};

class Graph2DDrawer : public GraphBase, public MessSys::MessageReceiver {
public:
    // xId, yId: the ids of the plain scales it makes (0 in a window, -1 for print and copy).
    explicit Graph2DDrawer(LONG xId = 0, LONG yId = 0);
    ~Graph2DDrawer() override;

    bool Receive(const MessSys::Message*) override { return false; }

    // Layout and painting.
    void Layout(const RECT& rect, bool flag) override;
    virtual void Draw(HDC dc, bool erase, const RECT& rect);
    virtual void DrawTo(HDC dc, HDC attributeDc, const RECT& rect);
    virtual void DrawPlotters(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    virtual void DrawOverlays(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    virtual void Render(HDC dc, HDC dc2, bool erase, const RECT& rect);
    void LayoutForDC(HDC dc, LONG yPointSize, LONG xPointSize, bool flag);
    virtual void GetPlotRect(RECT& out, const RECT& rect) const;
    virtual void GetFrameRect(RECT& out, const RECT& rect) const { out = rect; }

    virtual void SetDisplayInfo(const GraphDisplayInfo& info);
    virtual GraphDisplayInfo GetDisplayInfo() const { return displayInfo_; }
    virtual void Invalidate();

    // Domain and range, (min, max).
    virtual void SetDomain(double min, double max);
    virtual void SetRange(double min, double max);
    void ApplyDomain(double min, double max);
    void ApplyRange(double min, double max);
    virtual void GetDomain(double& min, double& max) const { min = domain_.first, max = domain_.second; }
    virtual void GetRange(double& min, double& max) const { min = range_.first, max = range_.second; }
    std::pair<double, double> GetXDataLimits() const { return xDataLimits_; }
    std::pair<double, double> GetYDataLimits() const { return yDataLimits_; }
    std::pair<double, double> GetXBounds() const { return xBounds_; }
    std::pair<double, double> GetYBounds() const { return yBounds_; }
    void SetXDataLimits(double min, double max);
    void SetYDataLimits(double min, double max);
    void SetXBounds(double min, double max);
    void SetYBounds(double min, double max);
    void ApplyXSpan(double span) { SetScaleSpan(xScale_, span); }
    void ApplyYSpan(double span) { SetScaleSpan(yScale_, span); }
    virtual void SetMinXSpan(double span);
    virtual void SetMinYSpan(double span);
    virtual void OnDomainApplied() {}
    virtual void OnRangeApplied() {}

    // Axes.
    void AttachScales(IAxisScale* x, IAxisScale* y, bool xDrives, bool yDrives);
    void PushSettingsToScales();
    void SaveXScaleState();
    void SaveYScaleState();
    IAxisScale* XScale() const noexcept { return xScale_; }
    IAxisScale* YScale() const noexcept { return yScale_; }
    virtual void ShowXAxis(bool show);
    virtual void ShowYAxis(bool show);
    void SetXUnits(const std::wstring& units);
    void SetYUnits(const std::wstring& units);
    void SetXTitle(const std::wstring& title);
    void SetYTitle(const std::wstring& title);
    virtual std::wstring GetXUnits() const { return xUnits_; }
    virtual std::wstring GetYUnits() const { return yUnits_; }
    virtual std::wstring GetXTitle() const { return xTitle_; }
    virtual std::wstring GetYTitle() const { return yTitle_; }
    void SetXUnitFactor(double factor);
    void SetYUnitFactor(double factor);
    void SetXScaleFlag() { SetScaleOption(xScale_, AxisScaleUserFlag); }
    void SetYScaleFlag() { SetScaleOption(yScale_, AxisScaleUserFlag); }
    virtual void StoreXPixelMap(const AxisTransform& map);
    virtual void StoreYPixelMap(const AxisTransform& map);
    virtual void StoreXUnitMap(const AxisTransform& map);
    virtual void StoreYUnitMap(const AxisTransform& map);
    const AxisTransform& XPixelMap() const noexcept { return *xPixelMap_; }
    const AxisTransform& YPixelMap() const noexcept { return *yPixelMap_; }

    // Margins of the axis bands.
    int LeftMargin() const noexcept { return leftMargin_; }
    int TopMargin() const noexcept { return topMargin_; }
    int BottomMargin() const noexcept { return bottomMargin_; }
    void SetLeftMargin(int pixels) { leftMargin_ = pixels; }
    void SetTopMargin(int pixels) { topMargin_ = pixels; }
    void SetBottomMargin(int pixels) { bottomMargin_ = pixels; }

    // Receivers.
    virtual void AddRedrawReceiver(MessSys::MessageReceiver* r) { redrawReceivers_.AddReceiver(r); }
    virtual void RemoveRedrawReceiver(MessSys::MessageReceiver* r) { redrawReceivers_.RemoveReceiver(r); }
    virtual void AddMouseReceiver(MessSys::MessageReceiver* r) { mouseReceivers_.AddReceiver(r); }
    virtual void RemoveMouseReceiver(MessSys::MessageReceiver* r) { mouseReceivers_.RemoveReceiver(r); }
    virtual void AddDomainRangeReceiver(MessSys::MessageReceiver* r) { domainRangeReceivers_.AddReceiver(r); }
    virtual void RemoveDomainRangeReceiver(MessSys::MessageReceiver* r) { domainRangeReceivers_.RemoveReceiver(r); }

    // Plotters and overlays, with an ownership flag each.
    virtual bool AddPlotter(GraphDrawer* drawer, bool owned);
    virtual bool RemovePlotter(GraphDrawer* drawer);
    virtual bool ClearPlotters();
    virtual int GetPlotterCount() const { return static_cast<int>(plotters_.size()); }
    virtual GraphDrawer* GetPlotter(int index) const;
    virtual bool AddOverlay(GraphDrawer* drawer, bool owned);
    virtual bool RemoveOverlay(GraphDrawer* drawer);
    virtual bool ClearOverlays();
    virtual int GetOverlayCount() const { return static_cast<int>(overlays_.size()); }
    virtual GraphDrawer* GetOverlay(int index) const;

    // While a token lives, SetDomain (x) or SetRange (y) is ignored: an axis drag holds one.
    class UpdateLock {
    public:
        UpdateLock(Graph2DDrawer& drawer, bool xAxis);
        ~UpdateLock();
        UpdateLock(const UpdateLock&) = delete;
        UpdateLock& operator=(const UpdateLock&) = delete;

    private:
        int32_t& count_;
    };
    int32_t XUpdateLockCount() const noexcept { return xLocks_; }
    int32_t YUpdateLockCount() const noexcept { return yLocks_; }

    bool overlaysShown = true;
    bool queensShown = true;
    bool queenCursorFeedback = false;
    int32_t queenLabelPointSize = 8;
    int ownerId = 0; // control id of the owning window; 0 without one

protected:
    using Entry = std::pair<GraphDrawer*, bool>;
    static bool RemoveEntry(std::vector<Entry>& list, GraphDrawer* drawer);
    static void ClearEntries(std::vector<Entry>& list);
    template <class Call>
    void ForEachDrawer(Call call);
    void RenderAxes(HDC dc, const RECT& renderRect, bool onlyLocked);

    bool xDrives_ = false;
    bool yDrives_ = false;
    IAxisScale* xScale_ = nullptr;
    IAxisScale* yScale_ = nullptr;
    GraphGraticule* graticule_;
    AxisTransform* xPixelMap_;
    AxisTransform* yPixelMap_;
    AxisTransform* xUnitMap_;
    AxisTransform* yUnitMap_;
    GraphDisplayInfo displayInfo_;
    int leftMargin_ = 60;
    int topMargin_ = 0;
    int bottomMargin_ = 60;
    std::vector<Entry> plotters_;
    std::vector<Entry> overlays_;
    std::pair<double, double> domain_{0, 1};
    std::pair<double, double> range_{0, 1};
    std::pair<double, double> xDataLimits_{0, 1};
    std::pair<double, double> yDataLimits_{-1, 1};
    std::pair<double, double> xBounds_{-1, 1};
    std::pair<double, double> yBounds_{-1, 1};
    bool fixedXSpan_ = false;
    double xSpan_ = 1.0;
    bool fixedYSpan_ = false;
    double ySpan_ = 1.0;
    std::wstring xUnits_ = L"Units";
    std::wstring yUnits_ = L"Units";
    std::wstring xTitle_;
    std::wstring yTitle_;
    MessSys::MessageSender redrawReceivers_;
    MessSys::MessageSender mouseReceivers_;
    MessSys::MessageSender domainRangeReceivers_;
    HBITMAP cache_ = nullptr;
    SIZE cacheSize_{};
    bool renderNeeded_ = true;
    double minXSpan_ = 0;
    double minYSpan_ = 0;
    double xUnitFactor_ = 1.0;
    double yUnitFactor_ = 1.0;
    int32_t yLocks_ = 0;
    int32_t xLocks_ = 0;
    IUnknown* xSavedState_ = nullptr;
    IUnknown* ySavedState_ = nullptr;
    POINT layoutOrigin_{0, 0}; // the rectangle origin of the last layout: where the scale bands lie
};

} // namespace MGraph1
