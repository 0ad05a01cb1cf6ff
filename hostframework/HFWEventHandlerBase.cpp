/*
 * Turns commands, observer events and messages into event-table lookups and runs the entry found.
 * Each dispatcher builds a trigger, lets the virtual FindEntry choose the entry and the owner
 * object, and calls the entry on that owner with the inputs packed in an EventInput. Message flags
 * and payload travel beside it as members of the owner, which the handler reads during the call.
 */
#include "hostframework/HFWEventHandlerBase.h"

HFWEventHandlerBase::~HFWEventHandlerBase() = default;

const EventTableEntry* HFWEventHandlerBase::FindEntry(const EventTrigger&, HFWEventHandlerBase*&) { return nullptr; }

void HFWEventHandlerBase::ForEachEntry(TableEntryAction&) {}

LONG HFWEventHandlerBase::DispatchMessage(IMessage* message)
{
    if (message == nullptr)
        return 0;
    HostId id = 0;
    if (FAILED(message->GetId(&id)))
        return 0;
    ULONG flags = 0;
    if (FAILED(message->GetFlags(&flags)))
        flags = 0;
    // Set before the lookup, so FindEntry already runs with this message's flags; the owner, which
    // may be another object, gets its copy below.
    messageFlags_ = flags;

    HFWEventHandlerBase* owner = this;
    const EventTableEntry* entry = FindEntry(MsgEventTrigger(id), owner);
    if (entry == nullptr)
        return 0;
    const HFWParameterBlock* payload = nullptr;
    if (FAILED(message->GetPayload(&payload)))
        payload = nullptr;
    owner->messagePayload_ = payload;
    owner->messageFlags_ = flags;
    EventInput in;
    in.params = payload;
    const LONG result = entry->Dispatch(*owner, in);
    // The payload is only lent for the call, so the pointer is dropped afterwards; the flags
    // remain.
    owner->messagePayload_ = nullptr;
    return result == 0 ? 1 : 0;
}

HRESULT HFWEventHandlerBase::ExecuteCommand(HostId commandId)
{
    HFWEventHandlerBase* owner = this;
    const EventTableEntry* entry = FindEntry(CommandTrigger(commandId, EventKind::CommandExecute), owner);
    if (entry == nullptr)
        return S_FALSE;
    // The handler's result is ignored: S_OK says only that an entry exists.
    entry->Dispatch(*owner, EventInput{});
    return S_OK;
}

HRESULT HFWEventHandlerBase::UpdateCommand(HostId commandId, ICommandUI* state)
{
    HFWEventHandlerBase* owner = this;
    if (const EventTableEntry* entry = FindEntry(CommandTrigger(commandId, EventKind::CommandEnable), owner)) {
        // A null state is an error only with an enable entry; the execute-only path below accepts
        // it.
        if (state == nullptr)
            return E_POINTER;
        EventInput in;
        in.state = state;
        entry->Dispatch(*owner, in);
        return S_OK;
    }
    if (FindEntry(CommandTrigger(commandId, EventKind::CommandExecute), owner) != nullptr) {
        if (state != nullptr)
            state->Enable(VARIANT_TRUE);
        return S_OK;
    }
    return S_FALSE;
}

HRESULT HFWEventHandlerBase::DispatchCommand(HostId commandId, LONG kind, LONG_PTR value1, LONG_PTR value2)
{
    // Other kinds are turned away before the cast, so execute or enable entries cannot be run
    // through here.
    if (kind != static_cast<LONG>(EventKind::PopupMenuInit) && kind != static_cast<LONG>(EventKind::SubMenuPick))
        return S_FALSE;
    HFWEventHandlerBase* owner = this;
    const EventTableEntry* entry = FindEntry(CommandTrigger(commandId, static_cast<EventKind>(kind)), owner);
    if (entry == nullptr)
        return S_FALSE;
    EventInput in;
    in.value1 = value1;
    in.value2 = value2;
    return entry->Dispatch(*owner, in);
}

void HFWEventHandlerBase::NotifyEvent(HostId eventId, const HFWParameterBlock* params)
{
    HFWEventHandlerBase* owner = this;
    const EventTableEntry* entry = FindEntry(ObserverEventTrigger(eventId), owner);
    if (entry == nullptr)
        return;
    EventInput in;
    in.params = params;
    entry->Dispatch(*owner, in);
}

void HFWEventHandlerBase::SubscribeTo(ISubject* subject, IObserver* observer)
{
    if (subject == nullptr)
        return;
    RegisterAction action(subject, observer);
    ForEachEntry(action);
}
