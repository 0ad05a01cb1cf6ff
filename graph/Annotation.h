// Overlays: drawables painted over the cached render at every paint that also receive clicks and mouse
// tracking from the drawer, and may offer a hint for the point under the mouse.
#pragma once

#include "graph/GraphDrawer.h"
#include "graph/PlotData.h"

#include <cfloat>

#include <string>

namespace MGraph1 {

class Annotation : public GraphDrawer {
public:
    // True when the click was consumed; the drawer then offers it to no further overlay.
    virtual bool OnClick(const RECT& /*plotRect*/, UINT /*flags*/, const POINT& /*down*/, const POINT& /*up*/)
    {
        return false;
    }
    // (x, y) in client pixels; true when what the overlay shows changed.
    virtual bool OnMouseTrack(int /*x*/, int /*y*/, const RECT& /*plotRect*/, const RECT& /*frameRect*/)
    {
        return false;
    }
    virtual bool SetPosition(double /*x*/, double /*y*/, int /*unused1*/, int /*unused2*/) { return false; }
    // May set text; true when a hint was given.
    virtual bool GetHint(std::wstring& /*text*/) { return false; }
    // The start of every paint of the drawer.
    virtual void BeginRedraw() {}
    // True when the overlay can update itself on screen without a full repaint.
    virtual bool CanDrawDirect() { return false; }
    virtual bool OnClickAt(int /*id*/, const RECT& /*plotRect*/, UINT /*flags*/, const POINT& /*down*/,
                           const POINT& /*up*/)
    {
        return false;
    }
};

// Draws nothing; a click becomes OnClickAt with its id, which a plot overrides.
class ClickAnnotation : public Annotation {
public:
    explicit ClickAnnotation(int id = 0) : id(id) {}
    bool OnClick(const RECT& plotRect, UINT flags, const POINT& down, const POINT& up) override
    {
        return OnClickAt(id, plotRect, flags, down, up);
    }
    void OnDraw(HDC /*dc*/, HDC /*dc2*/, const RECT& /*plotRect*/, const RECT& /*frameRect*/) override {}

    int id;
};

// A click annotation that hands its clicks, its own id included, to a target's OnClickAt.
template <class Target>
class TargettedClickAnnotation : public ClickAnnotation {
public:
    TargettedClickAnnotation(int id, Target* target) : ClickAnnotation(id), target(target) {}
    bool OnClickAt(int id, const RECT& plotRect, UINT flags, const POINT& down, const POINT& up) override
    {
        return target != nullptr && target->OnClickAt(id, plotRect, flags, down, up);
    }

    Target* target; // not owned
};

// Follows the mouse: asks its source for the data point under or nearest the pointer, marks it with a
// small cross (a caret or a "V" at the edge when it lies above or below the plot) and offers its text as
// a hint.
class BasicAnnotation : public Annotation {
public:
    ~BasicAnnotation() override;
    bool OnClick(const RECT& plotRect, UINT flags, const POINT& down, const POINT& up) override
    {
        return OnClickAt(series, plotRect, flags, down, up);
    }
    bool OnMouseTrack(int x, int y, const RECT& plotRect, const RECT& frameRect) override;
    bool SetPosition(double x, double y, int unused1, int unused2) override;
    bool GetHint(std::wstring& hint) override;
    void BeginRedraw() override { drawn = false; }
    bool CanDrawDirect() override { return rasterMode == R2_NOT; }
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    virtual void SetSource(PlotData* source, int32_t series, bool owned);

    // Holds what the source reports for record; false (and nothing shown) when it finds nothing or the
    // point has no x or y.
    bool UpdateFromSource(GraphPointInfo* record);

    int32_t rasterMode = R2_COPYPEN;
    int32_t markSize = 3; // arm length in pixels
    int32_t markMode = 1; // only 1 draws a mark
    bool shown = false;
    double x = -DBL_MAX, y = -DBL_MAX; // the held point, data units
    std::wstring text;
    PlotData* source = nullptr;
    int32_t series = -1;
    bool ownsSource = false;
    bool pointValid = false;
    int32_t lastX = 0, lastY = 0; // where the mark was last drawn
    bool drawn = false;           // a mark drawn since the last BeginRedraw

private:
    void DrawMark(HDC dc, const RECT& plotRect, int markX, int markY) const;
};

} // namespace MGraph1
