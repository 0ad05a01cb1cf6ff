// The owner of an event-table lookup, and the dispatch of commands, observer events and messages through it.
//
// A class with a table (HFW_DECLARE_EVENT_TABLE) overrides FindEntry and ForEachEntry: FindEntry searches the
// class's own table and falls back to its base class's, ForEachEntry walks its own table and then the base
// classes' tables. The base itself has no table: it finds nothing and walks nothing.
#pragma once

#include "hostframework/EventTable.h"

class HFWEventHandlerBase {
public:
    HFWEventHandlerBase() = default;
    HFWEventHandlerBase(const HFWEventHandlerBase&) = delete;
    HFWEventHandlerBase& operator=(const HFWEventHandlerBase&) = delete;
    virtual ~HFWEventHandlerBase();

    // The first entry that trigger matches in the tables of this object's class and its bases; owner is set
    // to the object the entry's handler runs on. Null when there is none.
    virtual const EventTableEntry* FindEntry(const EventTrigger& trigger, HFWEventHandlerBase*& owner);
    // Applies action to the entries of every table of the object, derived class first.
    virtual void ForEachEntry(TableEntryAction& action);
    // Runs the message entry that matches message's id. 1 when a handler was found and answered 0 (the
    // message stops), otherwise 0.
    virtual LONG DispatchMessage(IMessage* message);

    // Runs the execute entry of commandId. S_OK when there is one, S_FALSE when not.
    HRESULT ExecuteCommand(HostId commandId);
    // Runs the enable entry of commandId; without one, a command that has an execute entry is enabled.
    // S_OK when either exists, S_FALSE when neither.
    HRESULT UpdateCommand(HostId commandId, ICommandUI* state);
    // Runs the popup-menu (kind 6) or sub-menu (kind 7) entry of commandId with the host's values: the
    // dispatcher's result, or S_FALSE when there is no such entry.
    HRESULT DispatchCommand(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2);
    // Runs the observer-event entry of eventId with the values of params.
    void NotifyEvent(HostId eventId, const HFWParameterBlock* params);
    // Attaches observer to subject for the event of every observer-event entry.
    void SubscribeTo(ISubject* subject, IObserver* observer);

    // The flags and payload of the message being dispatched, for its handler.
    ULONG MessageFlags() const noexcept { return messageFlags_; }
    const HFWParameterBlock* MessagePayload() const noexcept { return messagePayload_; }

private:
    ULONG messageFlags_ = 0;
    const HFWParameterBlock* messagePayload_ = nullptr;
};
