/*
 * Looks up and walks event tables, and carries a found entry's call to its bound handler.
 * FindEventEntry and ForEachEventEntry both resolve the table first, so triggers and actions
 * compare or use final ids. Resolved ids are written into the table itself and serve later uses.
 * The dispatchers at the end pack the host's input into EventValues, from which the entry's thunk
 * takes its arguments.
 */
#include "hostframework/EventTable.h"

#include "hostframework/HFWEventHandlerBase.h"

#include <vector>

namespace {

// For these kinds idType tells a single id from a range; for messages the same field is a mask.
bool IsCommandKind(EventKind kind)
{
    return kind == EventKind::CommandExecute || kind == EventKind::CommandEnable ||
           kind == EventKind::PopupMenuInit || kind == EventKind::SubMenuPick;
}

// Relies on the numeric order of EventKind: the kinds from 2 to 7 carry ids, End and Header do
// not.
bool HasId(EventKind kind) { return kind >= EventKind::CommandExecute && kind <= EventKind::SubMenuPick; }

} // namespace

bool CommandTrigger::Matches(const EventTableEntry& entry) const
{
    // With id 100 and id2 103, ids 100 to 102 match; equal bounds match nothing.
    if (entry.idType == EventIdRange)
        return entry.id <= id_ && id_ < entry.id2;
    return entry.id == id_;
}

bool MsgEventTrigger::Matches(const EventTableEntry& entry) const
{
    // With idType 0, entry 0x00120000 matches 0x00120034, since only the high halves are compared;
    // with 0xFFFF all 32 bits count.
    const HostId mask = 0xFFFF0000u | entry.idType;
    return (entry.id & mask) == (id_ & mask);
}

void RegisterAction::Apply(const EventTableEntry& entry)
{
    if (entry.kind == EventKind::ObserverEvent)
        subject_->Attach(observer_, entry.id, 0);
}

void ResolveEventTable(EventTableEntry* table)
{
    if (table == nullptr || (table[0].flags & EventTableUnresolved) == 0)
        return;
    struct Resolved {
        HostId id;
        HostId id2;
    };
    std::vector<Resolved> resolved;
    for (const EventTableEntry* e = table + 1; e->kind != EventKind::End; ++e) {
        Resolved r{e->id, e->id2};
        if (HasId(e->kind)) {
            if (e->idGetter != nullptr)
                r.id = e->idGetter();
            if (IsCommandKind(e->kind) && e->idType == EventIdRange && e->id2Getter != nullptr)
                r.id2 = e->id2Getter();
        }
        resolved.push_back(r);
    }
    // Same order as the first pass, so each result meets its own entry; nothing here can throw.
    EventTableEntry* e = table + 1;
    for (const Resolved& r : resolved) {
        e->id = r.id;
        e->id2 = r.id2;
        ++e;
    }
    table[0].flags &= static_cast<uint8_t>(~EventTableUnresolved);
}

const EventTableEntry* FindEventEntry(EventTableEntry* table, const EventTrigger& trigger)
{
    if (table == nullptr)
        return nullptr;
    ResolveEventTable(table);
    const EventKind kind = trigger.Kind();
    if (kind == EventKind::End || kind == EventKind::Header)
        return nullptr;
    for (const EventTableEntry* e = table + 1; e->kind != EventKind::End; ++e) {
        // The kind is tested first because Matches reads idType according to the kind.
        if (e->kind == kind && trigger.Matches(*e))
            return e;
    }
    return nullptr;
}

void ForEachEventEntry(EventTableEntry* table, TableEntryAction& action)
{
    if (table == nullptr)
        return;
    ResolveEventTable(table);
    for (const EventTableEntry* e = table + 1; e->kind != EventKind::End; ++e)
        action.Apply(*e);
}

namespace EventTable::detail {

LONG DispatchExecute(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput&)
{
    e.handler(owner, EventValues{});
    return 0;
}

LONG DispatchEnable(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in)
{
    EventValues values;
    values.state = in.state;
    e.handler(owner, values);
    return 0;
}

LONG DispatchObserverEvent(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in)
{
    EventValues values;
    // With null params the adaptor leaves the words zero.
    e.adaptor(in.params, values);
    e.handler(owner, values);
    return 0;
}

LONG DispatchMessage(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in)
{
    EventValues values;
    e.adaptor(in.params, values);
    return e.handler(owner, values);
}

LONG DispatchMenu(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in)
{
    EventValues values;
    // A handler of one value reads only the first word.
    values.words[0] = in.value1;
    values.words[1] = in.value2;
    e.handler(owner, values);
    return 0;
}

} // namespace EventTable::detail
