// The data behind the plotters: series and point sources, the per-pixel hit map that lets the mouse find
// the nearest drawn point, and the comment strip.
#pragma once

#include "platform/Windows.h"

#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MGraph1 {

// A point under the mouse, for hints and clicks.
struct GraphPointInfo {
    int32_t px = 0, py = 0; // mouse position, client coordinates
    int32_t dx = 0, dy = 0; // mouse position from the plot area's left and top edges
    RECT plotRect{};
    RECT frameRect{};
    double x = 0, y = 0;               // the point found
    double pointerX = 0, pointerY = 0; // the mouse position in data units
    std::wstring text;                 // hint text
    int32_t tag = 0;
    int32_t index = -1; // the point found; -1 for none
    bool valid = false;
};

// One drawn point per occupied pixel cell.
struct GraphHitRecord {
    int32_t tag = -1;
    int32_t reserved1 = 0;
    double x = 0;
    double y = 0;
    int32_t index = 0;
    int32_t pass = 0;
    COLORREF colour = 0;
    int32_t reserved2 = 0;
};

class PlotData {
public:
    virtual ~PlotData() = default;
};

class PlotDataBase : public PlotData {
public:
    ~PlotDataBase() override = default;
    virtual bool GetPointInfo(int series, GraphPointInfo* info);
    virtual bool IsChanged() { return changed; }
    // True also asks for a redraw and a new hint.
    virtual void SetChanged(bool on);
    virtual void ClearChanged() { changed = false; }

    bool changed = false;       // being updated: no point information meanwhile
    bool redrawPending = false; // cleared by the plotter once it has fetched the values
    bool hintPending = false;   // cleared by GetPointInfo
    double domainMin = -DBL_MAX, domainMax = DBL_MAX;
    double auxMin = -DBL_MAX, auxMax = DBL_MAX;
    double rangeMin = -DBL_MAX, rangeMax = DBL_MAX;
};

class YCPlotData : public PlotDataBase {
public:
    // Samples values[0 .. count) at x0 + i × dx; colours one per sample, or null for colour.
    virtual bool GetSeries(int series, int& count, double& x0, double& dx, const float*& values,
                           const COLORREF*& colours, COLORREF& colour);
};

class YCPlotDataEx : public YCPlotData {
public:
    static constexpr uint32_t MarkerFlag = 1u << 27;

    // The value at the pointer's x; " Series n out of range" outside the domain.
    bool GetPointInfo(int series, GraphPointInfo* info) override;
    // As GetSeries, with flags (MarkerFlag: a marker at every sample).
    virtual bool GetSeriesEx(int series, int& count, double& x0, double& dx, const float*& values,
                             const COLORREF*& colours, COLORREF& colour, uint32_t& flags) = 0;

    bool snapToSample = false; // report the nearest sample's x instead of the pointer's
};

// Bits of the point flags.
namespace PointFlags {
inline constexpr uint32_t Marker = 0x1;
inline constexpr uint32_t JoinLines = 0x2;
inline constexpr uint32_t Legend = 0x4;
inline constexpr uint32_t ShapeMask = 0x7F8; // the eight marker shapes, first bit wins
inline constexpr uint32_t NoHitMap = 0x1000;
} // namespace PointFlags

inline constexpr double NoTarget = 2147483647.0;

class XYCPlotDataBase : public PlotDataBase {
public:
    static constexpr int HintRadius = 20;

    bool GetPointInfo(int series, GraphPointInfo* info) override;
    // Starts a build of a width × height map (cleared when the size changes); false for an empty size or
    // while a build runs.
    virtual bool BeginHitMap(int width, int height, int& out);
    virtual void EndHitMap() { building_ = false; }
    virtual void ClearHitMap();
    // The record nearest (x, y) within radius (squared distance below radius²); ties keep the first cell
    // in row order.
    virtual bool FindNearestPoint(int x, int y, int radius, GraphHitRecord* record);
    virtual bool GetPointAt(int cellX, int cellY, GraphHitRecord* record);
    virtual void MarkPoint(int cellX, int cellY, double x, double y, int index, COLORREF colour, int pass);
    virtual void SetPointRecord(int cellX, int cellY, const GraphHitRecord& record);
    virtual void AddPointRecord(int cellX, int cellY, const GraphHitRecord& record);

    int HitMapWidth() const noexcept { return width_; }
    int HitMapHeight() const noexcept { return height_; }
    std::size_t HitRecordCount() const noexcept { return records_.size(); }

    int32_t legendIndex = -1;
    int32_t legendLeft = INT_MAX, legendRight = INT_MIN + 1, legendTop = INT_MAX, legendBottom = INT_MIN + 1;
    int32_t legendRowHeight = INT_MIN + 1;
    double targetX = NoTarget, targetY = NoTarget;
    int32_t targetBoxScale = 0;
    COLORREF targetBoxColour = 0;
    bool redrawRequested = false; // redraw without rebuilding the hit map
    std::wstring label;           // legend row text

private:
    // The map is kept in square tiles of cells, each made when a point first lands in it: a plot's points
    // cover a small part of its area, so the map holds far less than a slot per pixel, and a dense series
    // still touches one small slot per point.
    static constexpr int TileBits = 5; // 32 x 32 cells
    static constexpr int TileSide = 1 << TileBits;
    using Tile = std::array<int32_t, TileSide * TileSide>;
    // The slot of a cell (the index of its record, -1 for none); null for a cell off the map or in a tile
    // not made yet.
    const int32_t* SlotAt(int cellX, int cellY) const;
    // The slot of a cell on the map, its tile made when missing.
    int32_t& SlotFor(int cellX, int cellY);
    const GraphHitRecord* RecordAt(int cellX, int cellY) const;
    bool OnMap(int cellX, int cellY) const { return cellX >= 0 && cellY >= 0 && cellX < width_ && cellY < height_; }

    int width_ = -1, height_ = -1;
    bool building_ = false;
    int tilesAcross_ = 0;
    // The tiles in row order; the records lie in the order they came.
    std::vector<std::unique_ptr<Tile>> tiles_;
    std::vector<GraphHitRecord> records_;
};

// The element types of a point source; holds nothing.
template <class Value, class Colour>
class XYCPlotDataCore {
public:
    using ValueType = Value;
    using ColourType = Colour;
};

class XYCPlotData : public XYCPlotDataCore<const float, const unsigned long>, public XYCPlotDataBase {
public:
    // count points (xs[i], ys[i]) with hit-map index indexBase + i; colours per point or null for colour.
    virtual bool GetPoints(int series, int& count, int& indexBase, const float*& xs, const float*& ys,
                           const COLORREF*& colours, COLORREF& colour, uint32_t& flags) = 0;
    virtual bool PrepareSeries(int /*series*/) { return true; }
};

struct CommentTick {
    double position = 0; // x in data units
    int32_t code = -1;   // -1: not drawn
    std::wstring label;
};

class CommentPlotData : public PlotDataBase {
public:
    bool GetPointInfo(int series, GraphPointInfo* info) override;
    virtual bool GetTicks(double min, double max, int series, int width, int& count, const CommentTick*& ticks,
                          COLORREF& colour);
    // The code of the box under (x, y); a box with edges L and R is hit for L < x <= R.
    bool FindComment(int y, int x, int& code) const;

    std::vector<CommentTick> ticks;
    int32_t stripTop = 0; // from the plot top
    int32_t stripBottom = 0;
    std::map<int, int> boxEdges; // pixel offset from the plot's left -> code at a left edge, -1 at a right edge
};

} // namespace MGraph1
