/*
 * Answers what lies under the mouse for three kinds of data. Evenly spaced series compute a sample
 * index from the pointer's x, scattered points are looked up in a hit map, and the comment strip
 * searches the edges of its boxes. The hit map has two levels: tiles of cells hold indices into
 * records_, so tiles and records must be cleared together. A build is bracketed by BeginHitMap and
 * EndHitMap, and a second one cannot start in between.
 */
#include "graph/PlotData.h"

#include <climits>
#include <cmath>

namespace MGraph1 {

bool PlotDataBase::GetPointInfo(int /*series*/, GraphPointInfo* /*info*/) { return false; }

void PlotDataBase::SetChanged(bool on)
{
    changed = on;
    if (on) {
        redrawPending = true;
        hintPending = true;
    }
}

bool YCPlotData::GetSeries(int, int&, double&, double&, const float*&, const COLORREF*&, COLORREF&) { return false; }

bool YCPlotDataEx::GetPointInfo(int series, GraphPointInfo* info)
{
    if (info == nullptr || changed)
        return false;
    int count = 0;
    double x0 = 0, dx = 0;
    const float* values = nullptr;
    const COLORREF* colours = nullptr;
    COLORREF colour = 0;
    if (!GetSeries(series, count, x0, dx, values, colours, colour))
        return false;
    hintPending = false;
    // Written as a negated range test so that a NaN pointer position also counts as out of range.
    if (!(domainMin <= info->pointerX && info->pointerX <= domainMax)) {
        info->text = L" Series " + std::to_wstring(series) + L" out of range";
        info->valid = false;
        return true;
    }
    info->x = info->pointerX;
    info->y = 0;
    info->valid = false;
    // A step that is not a positive number or an empty series locates no sample.
    if (!(dx > 0) || !std::isfinite(dx) || !std::isfinite(x0) || count <= 0 || values == nullptr)
        return true;
    // Adding half a step before floor picks the nearest sample: with x0 = 10 and dx = 2, a pointer
    // at 12.9 gives floor(3.9 / 2) = 1, the sample at 12.
    const double place = std::floor((info->pointerX - x0 + dx * 0.5) / dx);
    // Converting a double outside the int range is undefined, so it is clamped first; both clamped
    // ends fail the index test below.
    const int i = place < INT_MIN ? INT_MIN : place > INT_MAX ? INT_MAX : static_cast<int>(place);
    if (snapToSample)
        info->x = i * dx + x0;
    // A pointer inside the domain but beyond the samples still returns true, with y = 0 and valid
    // false.
    if (i >= 0 && i < count) {
        info->y = values[i];
        info->valid = true;
    }
    return true;
}

bool XYCPlotDataBase::GetPointInfo(int /*series*/, GraphPointInfo* info)
{
    if (info == nullptr)
        return false;
    info->valid = false;
    hintPending = false;
    GraphHitRecord record;
    if (!FindNearestPoint(info->dx, info->dy, HintRadius, &record))
        return false;
    info->x = record.x;
    info->y = record.y;
    info->index = record.index;
    info->valid = true;
    return true;
}

bool XYCPlotDataBase::BeginHitMap(int width, int height, int& out)
{
    if (width < 1 || height < 1 || building_)
        return false;
    // At an unchanged size the earlier marks stay, unless ClearHitMap is called.
    if (width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        // Rounds up so that a partly covered tile exists too: a width of 100 gives 131 >> 5 = 4
        // tiles.
        tilesAcross_ = (width + TileSide - 1) >> TileBits;
        tiles_.clear();
        tiles_.resize(static_cast<std::size_t>(tilesAcross_) *
                      static_cast<std::size_t>((height + TileSide - 1) >> TileBits));
        records_.clear();
    }
    out = 0;
    building_ = true;
    return true;
}

void XYCPlotDataBase::ClearHitMap()
{
    // The grid keeps its size, so a build at the same size can refill it. Slots left behind would
    // index into the emptied records_.
    for (std::unique_ptr<Tile>& tile : tiles_)
        tile.reset();
    records_.clear();
}

const int32_t* XYCPlotDataBase::SlotAt(int cellX, int cellY) const
{
    if (!OnMap(cellX, cellY))
        return nullptr;
    const Tile* tile = tiles_[static_cast<std::size_t>(cellY >> TileBits) * static_cast<std::size_t>(tilesAcross_) +
                              static_cast<std::size_t>(cellX >> TileBits)]
                           .get();
    if (tile == nullptr)
        return nullptr;
    return &(*tile)[static_cast<std::size_t>(((cellY & (TileSide - 1)) << TileBits) | (cellX & (TileSide - 1)))];
}

int32_t& XYCPlotDataBase::SlotFor(int cellX, int cellY)
{
    // The cell must have passed OnMap, as nothing is checked here. With 4 tiles across, cell (37,
    // 70) lies in tile 2 * 4 + 1 = 9, at slot (6 << 5) | 5 = 197.
    std::unique_ptr<Tile>& tile =
        tiles_[static_cast<std::size_t>(cellY >> TileBits) * static_cast<std::size_t>(tilesAcross_) +
               static_cast<std::size_t>(cellX >> TileBits)];
    if (tile == nullptr) {
        tile = std::make_unique<Tile>();
        tile->fill(-1);
    }
    return (*tile)[static_cast<std::size_t>(((cellY & (TileSide - 1)) << TileBits) | (cellX & (TileSide - 1)))];
}

const GraphHitRecord* XYCPlotDataBase::RecordAt(int cellX, int cellY) const
{
    const int32_t* slot = SlotAt(cellX, cellY);
    if (slot == nullptr || *slot < 0)
        return nullptr;
    return &records_[static_cast<std::size_t>(*slot)];
}

bool XYCPlotDataBase::FindNearestPoint(int x, int y, int radius, GraphHitRecord* record)
{
    if (records_.empty() || record == nullptr)
        return false;
    const long long limit = static_cast<long long>(radius) * radius;
    // Starting at the squared radius with a strict test leaves out cells exactly radius away: at
    // radius 20, an offset of 20 gives 400 and is rejected.
    long long best = limit;
    const GraphHitRecord* found = nullptr;
    const long long top = std::max<long long>(static_cast<long long>(y) - radius, 0);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + radius, height_);
    const long long left = std::max<long long>(static_cast<long long>(x) - radius, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + radius, width_);
    for (long long cy = top; cy < bottom; ++cy) {
        for (long long cx = left; cx < right; ++cx) {
            const long long d = (cx - x) * (cx - x) + (cy - y) * (cy - y);
            if (d >= best)
                continue;
            if (const GraphHitRecord* held = RecordAt(static_cast<int>(cx), static_cast<int>(cy))) {
                best = d;
                found = held;
            }
        }
    }
    if (found == nullptr)
        return false;
    *record = *found;
    return true;
}

bool XYCPlotDataBase::GetPointAt(int cellX, int cellY, GraphHitRecord* record)
{
    const GraphHitRecord* held = RecordAt(cellX, cellY);
    if (held == nullptr || record == nullptr)
        return false;
    *record = *held;
    return true;
}

void XYCPlotDataBase::MarkPoint(int cellX, int cellY, double x, double y, int index, COLORREF colour, int pass)
{
    SetPointRecord(cellX, cellY, GraphHitRecord{-1, 0, x, y, index, pass, colour, 0});
}

void XYCPlotDataBase::SetPointRecord(int cellX, int cellY, const GraphHitRecord& record)
{
    if (!OnMap(cellX, cellY))
        return;
    int32_t& slot = SlotFor(cellX, cellY);
    // An occupied cell has its record overwritten in place, so the latest point wins and the other
    // slots' indices stay right.
    if (slot >= 0) {
        records_[static_cast<std::size_t>(slot)] = record;
        return;
    }
    slot = static_cast<int32_t>(records_.size());
    records_.push_back(record);
}

void XYCPlotDataBase::AddPointRecord(int cellX, int cellY, const GraphHitRecord& record)
{
    const int32_t* slot = SlotAt(cellX, cellY);
    // Keeps the first record of a cell, where SetPointRecord would replace it.
    if (OnMap(cellX, cellY) && (slot == nullptr || *slot < 0))
        SetPointRecord(cellX, cellY, record);
}

bool CommentPlotData::GetTicks(double min, double max, int /*series*/, int /*width*/, int& count,
                               const CommentTick*& out, COLORREF& colour)
{
    ticks.resize(5);
    // For min = 0 and max = 100 the ticks fall at 25, 45, 50 and 100. The pointer handed out leads
    // into the member vector, so it must not be kept across changes to ticks.
    const double span = max - min;
    ticks[0].position = min + 0.25 * span;
    ticks[0].code = 10001;
    ticks[1].position = min + 0.45 * span;
    ticks[1].code = 10002;
    ticks[2].position = min + 0.5 * span;
    ticks[2].code = 3;
    ticks[3].position = max;
    ticks[3].code = 101;
    count = 4;
    out = ticks.data();
    colour = 0xFFFF;
    return true;
}

bool CommentPlotData::FindComment(int y, int x, int& code) const
{
    if (y > stripBottom)
        return false;
    // Finds the first edge at or right of x, so the one before it lies strictly left. With edges
    // 10 -> 101 and 30 -> -1, x = 30 yields 101, x = 10 has no edge before it, and x = 31 none
    // after it.
    const auto edge = boxEdges.lower_bound(x);
    if (edge == boxEdges.end() || edge == boxEdges.begin())
        return false;
    const auto before = std::prev(edge);
    if (before->second < 0)
        return false;
    code = before->second;
    return true;
}

bool CommentPlotData::GetPointInfo(int /*series*/, GraphPointInfo* info)
{
    if (info == nullptr)
        return false;
    info->pointerX = 0;
    info->pointerY = 0;
    info->valid = false;
    info->index = -1;
    int code = 0;
    // FindComment tests only the lower border of the strip, so the upper one is tested here.
    if (info->dy < stripTop || !FindComment(info->dy, info->dx, code))
        return false;
    info->index = code;
    info->valid = true;
    return true;
}

} // namespace MGraph1
