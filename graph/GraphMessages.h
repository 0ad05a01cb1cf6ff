// The messages that drawers, queens, menus and axis drags send through MessSys.
#pragma once

#include "graph/MessSys.h"
#include "platform/Windows.h"

#include <cstdint>
#include <vector>

struct AxisTransform;

namespace MGraph1 {

struct GraphPointInfo;

// What is being painted: the size of the painted rectangle, the plot area in the same coordinates and the
// drawer's domain and range at that moment.
struct GraphRedrawInfo {
    int32_t width = 0;
    int32_t height = 0;
    RECT plotRect{};
    double domainMin = 0;
    double domainMax = 0;
    double rangeMin = 0;
    double rangeMax = 0;
};

// A point in data units.
struct GraphPoint {
    double x = 0;
    double y = 0;
};

// The three switches of a menu item, which a receiver of PreDisplayMenuMessage may change.
struct MenuItemState {
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};

class MsgGraph2DDrawerNotifyBeginRedraw : public MessSys::Message {
public:
    MsgGraph2DDrawerNotifyBeginRedraw(int ownerId, const GraphRedrawInfo* info) : Message(ownerId), info(info) {}
    const GraphRedrawInfo* info;
};

class MsgGraph2DDrawerNotifyEndRedraw : public MessSys::Message {
public:
    MsgGraph2DDrawerNotifyEndRedraw(int ownerId, const GraphRedrawInfo* info) : Message(ownerId), info(info) {}
    const GraphRedrawInfo* info;
};

class MsgGraph2DDrawerOnDomainChanged : public MessSys::Message {
public:
    explicit MsgGraph2DDrawerOnDomainChanged(int ownerId) : Message(ownerId) {}
};

class MsgGraph2DDrawerOnRangeChanged : public MessSys::Message {
public:
    explicit MsgGraph2DDrawerOnRangeChanged(int ownerId) : Message(ownerId) {}
};

class MouseTrackHintMsg : public MessSys::Message {
public:
    MouseTrackHintMsg(int ownerId, const std::vector<GraphPointInfo>* hints) : Message(ownerId), hints(hints) {}
    const std::vector<GraphPointInfo>* hints;
    int32_t value1 = -1; // always -1
    int32_t value2 = -1; // always -1
};

class MouseLeaveMsg : public MessSys::Message {
public:
    explicit MouseLeaveMsg(int ownerId) : Message(ownerId) {}
};

class PreDisplayMenuMessage : public MessSys::Message {
public:
    PreDisplayMenuMessage(int itemId, MenuItemState* state) : Message(itemId), state(state) {}
    MenuItemState* state;
};

class OnMenuItemMessage : public MessSys::Message {
public:
    explicit OnMenuItemMessage(int itemId) : Message(itemId) {}
};

// A queen's committed position (twice) and its live position (twice).
class MessageTrackMessage : public MessSys::Message {
public:
    MessageTrackMessage(int queenId, GraphPoint committed, GraphPoint live)
        : Message(queenId), committed(committed), committedAgain(committed), live(live), liveAgain(live)
    {
    }
    GraphPoint committed;
    GraphPoint committedAgain;
    GraphPoint live;
    GraphPoint liveAgain;
};

class MessageQueenChanged : public MessageTrackMessage {
public:
    using MessageTrackMessage::MessageTrackMessage;
};

class MessageQueenTrackEnd : public MessageTrackMessage {
public:
    using MessageTrackMessage::MessageTrackMessage;
};

class MessageQueenControllerTrackBegin : public MessSys::Message {
public:
    MessageQueenControllerTrackBegin() : Message(0) {}
};

class MessageQueenControllerTrackEnd : public MessSys::Message {
public:
    MessageQueenControllerTrackEnd() : Message(0) {}
};

// Axis ids: 100 for the x axis, 101 for the y axis of a graph window.
class MsgBeginDrag : public MessSys::Message {
public:
    explicit MsgBeginDrag(int32_t axisId) : Message(0), axisId(axisId) {}
    int32_t axisId;
};

class MsgEndDrag : public MessSys::Message {
public:
    explicit MsgEndDrag(int32_t axisId) : Message(0), axisId(axisId) {}
    int32_t axisId;
};

class MsgScalingChanged : public MessSys::Message {
public:
    MsgScalingChanged(const AxisTransform* pixelMap, const AxisTransform* unitMap, int32_t axisId)
        : Message(0), pixelMap(pixelMap), unitMap(unitMap), axisId(axisId)
    {
    }
    const AxisTransform* pixelMap;
    const AxisTransform* unitMap;
    int32_t axisId;
};

class MsgAutoScale : public MessSys::Message {
public:
    explicit MsgAutoScale(int32_t axisId) : Message(0), axisId(axisId) {}
    int32_t axisId;
};

} // namespace MGraph1
