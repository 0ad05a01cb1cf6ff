// Draggable cursors ("queens") and the controller that owns, draws, hit-tests and drags them. A queen
// keeps a committed position (the result of the last finished drag) and a live one that follows the
// pointer; it reports moves and the end of its drag through its own sender.
#pragma once

#include "graph/GraphDrawer.h"
#include "graph/MessSys.h"

#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace MGraph1 {

class Queen;

// Bits of a constraint or link record.
namespace QueenFlags {
inline constexpr int32_t PointerMinX = 0x1; // pointer x at least value
inline constexpr int32_t PointerMinY = 0x2;
inline constexpr int32_t PointerMaxX = 0x4; // pointer x at most value
inline constexpr int32_t PointerMaxY = 0x8;
inline constexpr int32_t NotRightOfPointer = 0x10; // x > pointer x: x = pointer x
inline constexpr int32_t NotBelowPointer = 0x20;   // the same for y
inline constexpr int32_t NotLeftOfPointer = 0x40;  // x < pointer x: x = pointer x
inline constexpr int32_t NotAbovePointer = 0x80;
inline constexpr int32_t XFromPointerY = 0x100; // links only
inline constexpr int32_t YFromPointerX = 0x200;
inline constexpr int32_t XFromPointerX = 0x400;
inline constexpr int32_t YFromPointerY = 0x800;
inline constexpr int32_t AtLeastPartnerX = 0x1000;
inline constexpr int32_t AtMostPartnerX = 0x2000;
inline constexpr int32_t AtLeastPartnerY = 0x4000;
inline constexpr int32_t AtMostPartnerY = 0x8000;
} // namespace QueenFlags

struct QueenConstraint {
    Queen* partner = nullptr;
    double value = 0;
    int32_t flags = 0;
};

class Queen : public GraphDrawer, public MessSys::MessageSender {
public:
    explicit Queen(int32_t id) : id(id) {}

    virtual void UpdateLabelMetrics() {}
    // Squared pixel distance of (x, y), relative to the plot area's top-left corner.
    virtual double HitDistance(double x, double y) = 0;
    virtual void DrawTrackGhost(HDC /*dc*/, HDC /*dc2*/, const RECT& /*plotRect*/, const RECT& /*frameRect*/) {}
    virtual void OnTrackBegin() {}
    virtual void OnMoved() {}
    virtual void OnTrackEnded(double /*oldX0*/, double /*oldY0*/) {}
    virtual void UpdateFont(HDC /*dc*/) {}

    // Live = grab offset + pointer, constrained; MessageQueenChanged when the live position changed.
    bool MoveBy(double pointerX, double pointerY);
    // The constraint records applied to the live position, with (pointerX, pointerY) as the pointer.
    // pointerX and pointerY may be the live position itself: the bound flags then bound it directly.
    bool ApplyConstraints(double& pointerX, double& pointerY);
    // This queen's link records while tracked (another queen) is dragged to (trackedX, trackedY).
    bool MovePartner(const Queen& tracked, double trackedX, double trackedY);
    // The end of a drag of tracked (this queen or another) at the pointer.
    void EndTrack(const Queen* tracked, double pointerX, double pointerY);
    // Leaves a drag without committing: the live position goes back to the committed one.
    void CancelTrack();
    // Ready for a drag from the pointer (data units): live = committed, grab offset from the pointer.
    void BeginTrack(double pointerX, double pointerY);

    // Pixel position of a data position through the pixel maps (relative to plotRect's origin added).
    double PixelX(const RECT& plotRect, double value) const;
    double PixelY(const RECT& plotRect, double value) const;

    int32_t id;
    std::vector<QueenConstraint> constraints;
    std::vector<QueenConstraint> links;
    int32_t labelPointSize = 8;
    double x0 = 500.0, y0 = 500.0; // committed
    double x = 500.0, y = 500.0;   // live
    double grabX = 0, grabY = 0;   // committed position minus the pointer at the start of the drag
    COLORREF colour = 0;
    COLORREF trackColour = 0;
    bool movedByLink = false;
    bool tracking = false;
    bool draggable = true;
    std::wstring label;

private:
    void SendChanged();
};

// Owns the queens of a drawer (with an ownership flag each) and their z-order, front first.
class QueenController : public GraphDrawer, public MessSys::MessageSender {
public:
    QueenController() = default;
    ~QueenController() override;

    bool AddQueen(Queen* queen, bool owned);
    // True when q was in both the owned list and the z-order; deletes it when owned.
    bool RemoveQueen(Queen* queen);
    void SetLabelPointSize(int32_t points);

    // Ghosts of the committed positions, then the queens, both from the back to the front.
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void OnDomainChanged() override;
    void OnRangeChanged() override;

    // The visible, draggable queen nearest (x, y) (pixels from the plot's top-left) within the largest hit
    // distance; ties go to the front. Null for none; index is its z-order place.
    Queen* HitTest(double x, double y, int* index = nullptr) const;
    // Begin message, then the hit queen goes to the front and is tracked. False without a hit.
    bool BeginTrack(int x, int y, const RECT& plotRect);
    bool Track(const RECT& plotRect, int x, int y);
    void EndTrack(const RECT& plotRect, int x, int y);
    // A drag broken off (the capture was lost): every queen back at its committed position, no track-end
    // message of any queen, the controller's end message. Nothing without a tracked queen.
    void CancelTrack();

    Queen* Tracked() const noexcept { return tracked_; }
    const std::vector<Queen*>& ZOrder() const noexcept { return zOrder_; }

    int32_t labelPointSize = 8;
    double largestHitDistance = DBL_MAX;

private:
    void Abandon(); // forgets a drag that never ended, telling nobody
    std::pair<double, double> Pointer(const RECT& plotRect, int x, int y) const;

    Queen* tracked_ = nullptr;
    std::vector<Queen*> zOrder_;
    std::vector<std::pair<Queen*, bool>> owned_;
};

} // namespace MGraph1
