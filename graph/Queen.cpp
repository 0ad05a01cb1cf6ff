/*
 * Turns mouse positions into queen moves. BeginTrack hit-tests the pointer and readies every
 * queen, Track moves the tracked queen and lets the others follow it through their link records,
 * and EndTrack commits or CancelTrack restores. Constraint records are applied after a move, in
 * list order. During a drag only the live x and y change; x0 and y0 change when it ends. Listeners
 * hear of this through messages from the queens and from the controller.
 */
#include "graph/Queen.h"

#include "graph/GraphMessages.h"

#include <algorithm>

namespace MGraph1 {

namespace {

using namespace QueenFlags;

// The bound flags: the pointer kept at or beyond the record's value.
void BoundPointer(const QueenConstraint& r, double& px, double& py)
{
    // A record has a single value, so a range from 10 to 20 takes two records: with them a pointer
    // at 25 comes back as 20.
    if ((r.flags & PointerMinX) != 0)
        px = std::max(px, r.value);
    if ((r.flags & PointerMaxX) != 0)
        px = std::min(px, r.value);
    if ((r.flags & PointerMinY) != 0)
        py = std::max(py, r.value);
    if ((r.flags & PointerMaxY) != 0)
        py = std::min(py, r.value);
}

// The position kept on one side of the pointer.
void FollowPointer(const QueenConstraint& r, double px, double py, double& x, double& y)
{
    if ((r.flags & NotRightOfPointer) != 0 && x > px)
        x = px;
    if ((r.flags & NotLeftOfPointer) != 0 && x < px)
        x = px;
    if ((r.flags & NotBelowPointer) != 0 && y > py)
        y = py;
    if ((r.flags & NotAbovePointer) != 0 && y < py)
        y = py;
}

// The position kept on one side of the partner's live position.
void FollowPartner(const QueenConstraint& r, double& x, double& y)
{
    if (r.partner == nullptr)
        return;
    if ((r.flags & AtLeastPartnerX) != 0)
        x = std::max(x, r.partner->x);
    else if ((r.flags & AtMostPartnerX) != 0)
        x = std::min(x, r.partner->x);
    if ((r.flags & AtLeastPartnerY) != 0)
        y = std::max(y, r.partner->y);
    else if ((r.flags & AtMostPartnerY) != 0)
        y = std::min(y, r.partner->y);
}

} // namespace

// --- Queen ---

double Queen::PixelX(const RECT& plotRect, double value) const
{
    // With left 40, offset -100 and scale 2, the value 150 lands on pixel 40 + 50 * 2 = 140.
    return plotRect.left + (value + xPixelMap->offset) * xPixelMap->scale;
}

double Queen::PixelY(const RECT& plotRect, double value) const
{
    return plotRect.top + (value + yPixelMap->offset) * yPixelMap->scale;
}

void Queen::SendChanged()
{
    const MessageQueenChanged message(id, {x0, y0}, {x, y});
    Send(&message);
}

bool Queen::ApplyConstraints(double& pointerX, double& pointerY)
{
    const double oldX = x, oldY = y;
    for (const QueenConstraint& r : constraints) {
        // The bounded pointer carries over to later records, so a bound has to stand in or before
        // the record that follows the pointer.
        BoundPointer(r, pointerX, pointerY);
        FollowPointer(r, pointerX, pointerY, x, y);
        FollowPartner(r, x, y);
    }
    return x != oldX || y != oldY;
}

bool Queen::MoveBy(double pointerX, double pointerY)
{
    const double oldX = x, oldY = y;
    x = grabX + pointerX;
    y = grabY + pointerY;
    // The bound flags act on the pointer here, not on x and y: a maximum of 500 stops a queen only
    // together with a flag such as NotRightOfPointer.
    ApplyConstraints(pointerX, pointerY);
    const bool moved = x != oldX || y != oldY;
    if (moved)
        SendChanged();
    OnMoved();
    return moved;
}

bool Queen::MovePartner(const Queen& tracked, double tx, double ty)
{
    const double oldX = x, oldY = y;
    for (const QueenConstraint& r : links) {
        // tx and ty are copies of the tracked queen's live position and play the pointer's part.
        // Bounds count from every record, even one for another partner.
        BoundPointer(r, tx, ty);
        if (r.partner != &tracked)
            continue;
        FollowPointer(r, tx, ty, x, y);
        // Crossed axes: a tracked queen at y 30 puts this one at x 30.
        if ((r.flags & XFromPointerY) != 0)
            x = ty;
        else if ((r.flags & YFromPointerX) != 0)
            y = tx;
        if ((r.flags & XFromPointerX) != 0)
            x = tx;
        if ((r.flags & YFromPointerY) != 0)
            y = ty;
        FollowPartner(r, x, y);
    }
    const bool linked = x != oldX || y != oldY;
    if (linked) {
        movedByLink = true;
        ApplyConstraints(tx, ty);
        // The constraints may have pushed the queen back to where it was, and then no message goes
        // out.
        if (x != oldX || y != oldY) {
            grabX = grabY = 0;
            SendChanged();
        }
    }
    OnMoved();
    return x != oldX || y != oldY;
}

void Queen::BeginTrack(double pointerX, double pointerY)
{
    tracking = true;
    movedByLink = false;
    // Keeps the queen from jumping to the pointer: committed at 500 and grabbed at 480, the offset
    // is 20, so a pointer at 490 gives 510.
    grabX = x0 - pointerX;
    grabY = y0 - pointerY;
    x = x0;
    y = y0;
    OnTrackBegin();
}

void Queen::EndTrack(const Queen* tracked, double pointerX, double pointerY)
{
    const double oldX0 = x0, oldY0 = y0;
    // A queen that only links moved commits where they left it, after its own constraints.
    const bool commit = tracked == this || movedByLink;
    if (tracked == this) {
        x = grabX + pointerX;
        y = grabY + pointerY;
    }
    if (commit) {
        // The live position stands in for the pointer, so a maximum of 100 cuts 103 to 100 without
        // any follow flag.
        ApplyConstraints(x, y);
        x0 = x;
        y0 = y;
        const MessageQueenTrackEnd message(id, {x0, y0}, {x0, y0});
        Send(&message);
    }
    movedByLink = false;
    tracking = false;
    OnTrackEnded(oldX0, oldY0);
}

void Queen::CancelTrack()
{
    x = x0;
    y = y0;
    movedByLink = false;
    tracking = false;
    OnTrackEnded(x0, y0);
}

// --- QueenController ---

QueenController::~QueenController()
{
    for (const auto& [queen, owned] : owned_)
        if (owned)
            delete queen;
}

bool QueenController::AddQueen(Queen* queen, bool owned)
{
    if (queen == nullptr)
        return false;
    // Brings a late arrival up to the current settings; later changes reach it through
    // OnDomainChanged, OnRangeChanged and SetLabelPointSize.
    queen->CopySettings(*this);
    queen->SetDomain(domainMin, domainMax);
    queen->SetRange(rangeMin, rangeMax);
    queen->visible = true;
    queen->labelPointSize = labelPointSize;
    owned_.emplace_back(queen, owned);
    zOrder_.insert(zOrder_.begin(), queen);
    return true;
}

bool QueenController::RemoveQueen(Queen* queen)
{
    const auto inOrder = std::find(zOrder_.begin(), zOrder_.end(), queen);
    const auto inOwned = std::find_if(owned_.begin(), owned_.end(), [&](const auto& e) { return e.first == queen; });
    const bool found = inOrder != zOrder_.end() && inOwned != owned_.end();
    // The tracked queen is forgotten first, so that nothing reaches it once it is gone.
    if (queen != nullptr && queen == tracked_)
        Abandon();
    if (inOrder != zOrder_.end())
        zOrder_.erase(inOrder);
    if (inOwned != owned_.end()) {
        const bool owned = inOwned->second;
        // The entry goes before the queen, so the list holds no dangling pointer while its
        // destructor runs.
        owned_.erase(inOwned);
        if (owned)
            delete queen;
    }
    return found;
}

void QueenController::SetLabelPointSize(int32_t points)
{
    labelPointSize = points;
    for (Queen* q : zOrder_)
        q->labelPointSize = points;
}

void QueenController::OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect)
{
    // A separate pass, so that no ghost is painted over a live queen.
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
        if ((*it)->visible)
            (*it)->DrawTrackGhost(dc, dc2, plotRect, frameRect);
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
        if ((*it)->visible)
            (*it)->DrawChain(dc, dc2, plotRect, frameRect);
}

void QueenController::OnDomainChanged()
{
    for (Queen* q : zOrder_)
        q->SetDomain(domainMin, domainMax);
}

void QueenController::OnRangeChanged()
{
    for (Queen* q : zOrder_)
        q->SetRange(rangeMin, rangeMax);
}

Queen* QueenController::HitTest(double x, double y, int* index) const
{
    Queen* best = nullptr;
    int bestIndex = -1;
    double bestDistance = 0;
    for (std::size_t i = 0; i < zOrder_.size(); ++i) {
        Queen* q = zOrder_[i];
        if (!q->visible || !q->draggable)
            continue;
        const double d = q->HitDistance(x, y);
        if (best == nullptr || d < bestDistance) {
            best = q;
            bestIndex = static_cast<int>(i);
            bestDistance = d;
        }
    }
    // The limit is compared with a squared distance: 25 accepts hits nearer than 5 pixels, and
    // exactly 5 misses.
    if (best == nullptr || !(bestDistance < largestHitDistance))
        return nullptr;
    if (index != nullptr)
        *index = bestIndex;
    return best;
}

std::pair<double, double> QueenController::Pointer(const RECT& plot, int x, int y) const
{
    // Inverse of PixelX and PixelY, so neither scale may be zero.
    return {(x - plot.left) / xPixelMap->scale - xPixelMap->offset,
            (y - plot.top) / yPixelMap->scale - yPixelMap->offset};
}

void QueenController::Abandon()
{
    for (Queen* q : zOrder_)
        if (q->tracking) {
            q->x = q->x0;
            q->y = q->y0;
            q->tracking = q->movedByLink = false;
        }
    tracked_ = nullptr;
}

bool QueenController::BeginTrack(int x, int y, const RECT& plot)
{
    if (tracked_ != nullptr)
        Abandon();
    const MessageQueenControllerTrackBegin begin;
    // Goes out before the hit test, so listeners hear it even when no queen is hit.
    Send(&begin);
    int index = -1;
    Queen* hit = HitTest(x - plot.left, y - plot.top, &index);
    if (hit == nullptr)
        return false;
    zOrder_.erase(zOrder_.begin() + index);
    zOrder_.insert(zOrder_.begin(), hit);
    tracked_ = hit;
    const auto [px, py] = Pointer(plot, x, y);
    for (Queen* q : zOrder_)
        q->BeginTrack(px, py);
    return true;
}

bool QueenController::Track(const RECT& plot, int x, int y)
{
    if (tracked_ == nullptr)
        return false;
    const auto [px, py] = Pointer(plot, x, y);
    // The tracked queen moves first, because the others follow its constrained position, not the
    // raw pointer.
    bool changed = tracked_->MoveBy(px, py);
    for (Queen* q : zOrder_)
        if (q != tracked_)
            changed |= q->MovePartner(*tracked_, tracked_->x, tracked_->y);
    return changed;
}

void QueenController::EndTrack(const RECT& plot, int x, int y)
{
    const auto [px, py] = Pointer(plot, x, y);
    const Queen* tracked = tracked_;
    // Walks a copy, so a hook or listener that changes zOrder_ cannot invalidate the loop.
    for (Queen* q : std::vector<Queen*>(zOrder_))
        q->EndTrack(tracked, px, py);
    // Cleared before the message, so a listener already sees no tracked queen.
    tracked_ = nullptr;
    const MessageQueenControllerTrackEnd end;
    Send(&end);
}

void QueenController::CancelTrack()
{
    if (tracked_ == nullptr)
        return;
    for (Queen* q : std::vector<Queen*>(zOrder_))
        q->CancelTrack();
    tracked_ = nullptr;
    const MessageQueenControllerTrackEnd end;
    Send(&end);
}

} // namespace MGraph1
