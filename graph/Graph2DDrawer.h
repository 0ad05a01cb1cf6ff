// The engine of every 2-D graph: two host axis scales, the maps from data to pixels, the plotters (drawn
// into a cached render) and overlays (drawn on top at every paint), the x domain and y range, and the
// messages that report redraws and domain or range changes.
#pragma once

#include "graph/AxisScales.h"
#include "graph/GraphDrawer.h"
#include "graph/GraphMessages.h"
#include "graph/PlotData.h"

#include <string>
#include <utility>
#include <vector>

namespace owl {
class TWindow;
}

namespace MGraph1 {

class GraphGraticule;
class Queen;
class QueenController;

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

    // The overridable operations, in the order the library's windows and plots know them.
    void Layout(const RECT& rect, bool flag) override;
    virtual void Draw(HDC dc, bool erase, const RECT& rect);
    virtual void DrawTo(HDC dc, HDC attributeDc, const RECT& rect);
    virtual void DrawPlotters(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    virtual void DrawOverlays(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect);
    virtual void Render(HDC dc, HDC dc2, bool erase, const RECT& rect);
    // Typed characters, kept for the debugging key; the two further arguments are ignored.
    virtual void OnChar(UINT key, UINT repeatCount, UINT flags);
    virtual void SetDisplayInfo(const GraphDisplayInfo& info);
    virtual GraphDisplayInfo GetDisplayInfo() const { return displayInfo_; }
    virtual void Invalidate();
    // Domain and range, (min, max).
    virtual void SetDomain(double min, double max);
    virtual void SetRange(double min, double max);
    virtual void GetDomain(double& min, double& max) const { min = domain_.first, max = domain_.second; }
    virtual void GetRange(double& min, double& max) const { min = range_.first, max = range_.second; }
    virtual std::pair<double, double> GetXDataLimits() const { return xDataLimits_; }
    virtual std::pair<double, double> GetYDataLimits() const { return yDataLimits_; }
    virtual std::pair<double, double> GetXBounds() const { return xBounds_; }
    virtual std::pair<double, double> GetYBounds() const { return yBounds_; }
    virtual std::wstring GetXUnits() const { return xUnits_; }
    virtual std::wstring GetYUnits() const { return yUnits_; }
    virtual std::wstring GetXTitle() const { return xTitle_; }
    virtual std::wstring GetYTitle() const { return yTitle_; }
    virtual void ShowXAxis(bool show);
    virtual void ShowYAxis(bool show);
    virtual void SetMinXSpan(double span);
    virtual void SetMinYSpan(double span);
    // MouseLeaveMsg to the mouse receivers.
    virtual void OnMouseLeave();
    virtual void GetPlotRect(RECT& out, const RECT& rect) const;
    virtual void GetFrameRect(RECT& out, const RECT& rect) const { out = rect; }
    virtual void AddMouseReceiver(MessSys::MessageReceiver* r) { mouseReceivers_.AddReceiver(r); }
    virtual void RemoveMouseReceiver(MessSys::MessageReceiver* r) { mouseReceivers_.RemoveReceiver(r); }
    // Hover: overlays track the mouse, hints go to the mouse receivers, the cursor follows the queens.
    // True when an overlay changed.
    virtual bool OnMouseMove(int x, int y);
    virtual void CollectHints(int x, int y, std::vector<GraphPointInfo>& hints) { GetHints(x, y, hints); }
    virtual void AddQueenReceiver(MessSys::MessageReceiver* r);
    virtual void RemoveQueenReceiver(MessSys::MessageReceiver* r);
    virtual void AddRedrawReceiver(MessSys::MessageReceiver* r) { redrawReceivers_.AddReceiver(r); }
    virtual void RemoveRedrawReceiver(MessSys::MessageReceiver* r) { redrawReceivers_.RemoveReceiver(r); }
    virtual void AddDomainRangeReceiver(MessSys::MessageReceiver* r) { domainRangeReceivers_.AddReceiver(r); }
    virtual void RemoveDomainRangeReceiver(MessSys::MessageReceiver* r) { domainRangeReceivers_.RemoveReceiver(r); }
    // The overlays' hints for (x, y), appended; nothing when no mouse receiver listens.
    virtual void GetHints(int x, int y, std::vector<GraphPointInfo>& hints);
    // The scale's unit map replaced, its unit name kept.
    virtual void SetXUnitMap(const AxisTransform* map);
    virtual void SetYUnitMap(const AxisTransform* map);
    virtual void StoreYUnitMap(const AxisTransform& map);
    virtual void StoreXUnitMap(const AxisTransform& map);
    virtual void StoreXPixelMap(const AxisTransform& map);
    virtual void StoreYPixelMap(const AxisTransform& map);
    // Plotters and overlays, with an ownership flag each.
    virtual bool AddPlotter(GraphDrawer* drawer, bool owned);
    virtual bool RemovePlotter(GraphDrawer* drawer);
    virtual bool ClearPlotters();
    virtual int GetPlotterCount() const { return static_cast<int>(plotters_.size()); }
    virtual GraphDrawer* GetPlotter(int index) const;
    virtual GraphDrawer* GetPlotter(int index) { return std::as_const(*this).GetPlotter(index); }
    // A click offered to the overlays from the last to the first, until one takes it.
    virtual void OnClick(UINT flags, const POINT& down, const POINT& up);
    virtual bool AddOverlay(GraphDrawer* drawer, bool owned);
    virtual bool RemoveOverlay(GraphDrawer* drawer);
    virtual bool ClearOverlays();
    virtual int GetOverlayCount() const { return static_cast<int>(overlays_.size()); }
    virtual GraphDrawer* GetOverlay(int index) const;
    virtual GraphDrawer* GetOverlay(int index) { return std::as_const(*this).GetOverlay(index); }
    virtual void OnDomainApplied() {}
    virtual void OnRangeApplied() {}
    virtual bool AddQueen(Queen* queen, bool owned);
    virtual bool RemoveQueen(Queen* queen);
    // A new controller in place of the old one, which deletes the queens it owns.
    virtual bool ResetQueens();
    virtual void UpdateQueenFonts(HDC dc);

    // Mouse input of the owner window (client coordinates).
    void OnLButtonDown(int x, int y);
    void OnMouseMoveDrag(int x, int y);
    void OnLButtonUp(int x, int y, UINT flags);
    // The owner lost the mouse capture: a cursor drag in progress is broken off without committing.
    void OnCaptureLost();
    // The overlays drawn straight onto the owner window.
    void DrawOverlaysNow();

    void ApplyDomain(double min, double max);
    void ApplyRange(double min, double max);
    void SetXDataLimits(double min, double max);
    void SetYDataLimits(double min, double max);
    void SetXBounds(double min, double max);
    void SetYBounds(double min, double max);
    void ApplyXSpan(double span) { SetScaleSpan(xScale_, span); }
    void ApplyYSpan(double span) { SetScaleSpan(yScale_, span); }
    void LayoutForDC(HDC dc, LONG yPointSize, LONG xPointSize, bool flag);

    // Axes.
    void AttachScales(IAxisScale* x, IAxisScale* y, bool xDrives, bool yDrives);
    void PushSettingsToScales();
    void SaveXScaleState();
    void SaveYScaleState();
    IAxisScale* XScale() const noexcept { return xScale_; }
    IAxisScale* YScale() const noexcept { return yScale_; }
    void SetXUnits(const std::wstring& units);
    void SetYUnits(const std::wstring& units);
    void SetXTitle(const std::wstring& title);
    void SetYTitle(const std::wstring& title);
    void SetXUnitFactor(double factor);
    void SetYUnitFactor(double factor);
    void SetXScaleFlag() { SetScaleOption(xScale_, AxisScaleUserFlag); }
    void SetYScaleFlag() { SetScaleOption(yScale_, AxisScaleUserFlag); }
    const AxisTransform& XPixelMap() const noexcept { return *xPixelMap_; }
    const AxisTransform& YPixelMap() const noexcept { return *yPixelMap_; }
    const AxisTransform& XUnitMap() const noexcept { return *xUnitMap_; }
    const AxisTransform& YUnitMap() const noexcept { return *yUnitMap_; }
    QueenController& Queens() noexcept { return *queens_; }

    // Margins of the axis bands; the right margin (none unless set) keeps room for labels drawn right of
    // the plot.
    int LeftMargin() const noexcept { return leftMargin_; }
    int TopMargin() const noexcept { return topMargin_; }
    int BottomMargin() const noexcept { return bottomMargin_; }
    int RightMargin() const noexcept { return rightMargin_; }
    void SetLeftMargin(int pixels) { leftMargin_ = pixels; }
    void SetTopMargin(int pixels) { topMargin_ = pixels; }
    void SetBottomMargin(int pixels) { bottomMargin_ = pixels; }
    void SetRightMargin(int pixels) { rightMargin_ = pixels; }

    // The debugging key OnChar looks for: two digits and five letters.
    static constexpr char DebugKey[] = "42graph";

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

    POINT pressPoint{0, 0};
    int32_t clickTolerance = 4; // squared pixels
    bool pressed = false;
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
    QueenController* NewQueenController();
    void DrawQueensAndOverlays(HDC dc, const RECT& plotRect, const RECT& frameRect);
    void ClampToPlot(int& x, int& y) const;
    void UpdateCursor(int x, int y, const RECT& plotRect);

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
    int rightMargin_ = 0;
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
    QueenController* queens_;
    HBITMAP cache_ = nullptr;
    SIZE cacheSize_{};
    bool renderNeeded_ = true;
    std::string typed_; // the last characters typed, at most as many as the debugging key has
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
