// Event tables: the static, ordered bindings of host ids to member functions through which the host's
// commands, observer events and messages reach a module object.
//
// A table is an array of EventTableEntry: a header first, then the bindings, then the end entry. Ids that
// come from the host id registry are given as getters and resolved once, on the table's first lookup or
// walk, so the module asks the registry only when the host uses the table. Lookup returns the first entry
// in table order of the trigger's kind that the trigger matches.
//
// A class with a table:
//
//     class MyView : public HFWCppEventHandler {
//         HFW_DECLARE_EVENT_TABLE(MyView)
//         void OnSave();
//         void OnSaveUpdate(ICommandUI& state);
//         void OnDataChanged(LONG channel, LONG first, LONG last);
//     };
//
//     HFW_BEGIN_EVENT_TABLE(MyView, HFWCppEventHandler)
//         HFW_ON_COMMAND(GetSaveCommandId, OnSave)
//         HFW_ON_COMMAND_UPDATE(GetSaveCommandId, OnSaveUpdate)
//         HFW_ON_EVENT(GetDataChangedId, OnDataChanged)
//         HFW_ON_EVENT_WORD(GetItemClickedId, 5, OnItemClicked) // void OnItemClicked(IItem* item)
//     HFW_END_EVENT_TABLE()
#pragma once

#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Messages.h"

#include "core/SimpleUnknownImp.h"

#include <concepts>
#include <cstdint>
#include <type_traits>

KVT_INTERFACE_ID(ISubject, IID_ISubject);
KVT_INTERFACE_ID(IObserver, IID_IObserver);
KVT_INTERFACE_ID(IHFWCommandHandler, IID_IHFWCommandHandler);
KVT_INTERFACE_ID(ICommandUI, IID_ICommandUI);

class HFWEventHandlerBase;

// What an entry binds.
enum class EventKind : uint8_t {
    End = 0,
    Header = 1,
    CommandExecute = 2,
    CommandEnable = 3,
    ObserverEvent = 4,
    Message = 5,
    PopupMenuInit = 6,
    SubMenuPick = 7,
};

// Header flag: the id fields of the table are not resolved yet.
inline constexpr uint8_t EventTableUnresolved = 0x02;

// idType of command entries.
inline constexpr uint16_t EventIdSingle = 0;
inline constexpr uint16_t EventIdRange = 1;

// idType of message entries: the low half of the id mask.
inline constexpr uint16_t MessageIdExact = 0xFFFF;
inline constexpr uint16_t MessageIdFamily = 0x0000;

using HostIdGetter = HostId (*)();

// An id as written in a table: a getter resolved on first use, or a constant.
struct EventId {
    HostIdGetter getter = nullptr;
    HostId value = 0;

    constexpr EventId(HostIdGetter g) : getter(g) {}
    template <std::integral T>
    constexpr EventId(T v) : value(static_cast<HostId>(v))
    {
    }
};

// Everything a dispatch may hand on to a handler.
struct EventInput {
    ICommandUI* state = nullptr;             // enablers
    LONG_PTR value1 = 0;                     // popup-menu initialisation, sub-menu pick
    LONG_PTR value2 = 0;                     // sub-menu pick
    const HFWParameterBlock* params = nullptr; // observer events; null is the empty block
};

// The arguments in the form the bound handler takes them.
struct EventValues {
    ICommandUI* state = nullptr;
    LONG_PTR words[HFWParameterBlock::MaxWords] = {};
};

struct EventTableEntry;

// Calls the bound member function on owner with values; answers what the handler answered (0 for
// handlers that answer nothing).
using EventHandlerThunk = LONG (*)(HFWEventHandlerBase& owner, const EventValues& values);
// Invokes an entry of one kind; answers the result that goes back to the host.
using EventDispatcher = LONG (*)(const EventTableEntry& entry, HFWEventHandlerBase& owner, const EventInput& in);
// Reads an event's values for the handler (observer events and messages).
using EventAdaptor = void (*)(const HFWParameterBlock* params, EventValues& values);

// One binding. The getters stay in their own fields next to the ids they resolve to.
struct EventTableEntry {
    EventKind kind = EventKind::End;
    uint8_t flags = 0;
    uint16_t idType = 0;
    HostIdGetter idGetter = nullptr;
    HostIdGetter id2Getter = nullptr;
    HostId id = 0;
    HostId id2 = 0; // end (exclusive) of a range
    uint32_t reserved = 0;
    EventDispatcher dispatcher = nullptr;
    EventAdaptor adaptor = nullptr;
    EventHandlerThunk handler = nullptr;

    // Invokes the entry on owner.
    LONG Dispatch(HFWEventHandlerBase& owner, const EventInput& in) const { return dispatcher(*this, owner, in); }
};

// What a lookup is looking for.
class EventTrigger {
public:
    virtual EventKind Kind() const = 0;
    virtual bool Matches(const EventTableEntry& entry) const = 0;

protected:
    ~EventTrigger() = default;
};

// A command id, for entries of kind 2, 3, 6 or 7: equal ids, or first <= id < end (unsigned) for a range.
class CommandTrigger final : public EventTrigger {
public:
    CommandTrigger(HostId id, EventKind kind) : id_(id), kind_(kind) {}
    EventKind Kind() const override { return kind_; }
    bool Matches(const EventTableEntry& entry) const override;

private:
    HostId id_;
    EventKind kind_;
};

// An observer event id: equal ids.
class ObserverEventTrigger final : public EventTrigger {
public:
    explicit ObserverEventTrigger(HostId id) : id_(id) {}
    EventKind Kind() const override { return EventKind::ObserverEvent; }
    bool Matches(const EventTableEntry& entry) const override { return entry.id == id_; }

private:
    HostId id_;
};

// A message id: equal under the entry's mask 0xFFFF0000 | idType.
class MsgEventTrigger final : public EventTrigger {
public:
    explicit MsgEventTrigger(HostId id) : id_(id) {}
    EventKind Kind() const override { return EventKind::Message; }
    bool Matches(const EventTableEntry& entry) const override;

private:
    HostId id_;
};

// Something done to every entry of a table.
class TableEntryAction {
public:
    virtual void Apply(const EventTableEntry& entry) = 0;

protected:
    ~TableEntryAction() = default;
};

// Attaches observer to subject for the id of every observer-event entry.
class RegisterAction final : public TableEntryAction {
public:
    RegisterAction(ISubject* subject, IObserver* observer) : subject_(subject), observer_(observer) {}
    void Apply(const EventTableEntry& entry) override;

private:
    ISubject* subject_;
    IObserver* observer_;
};

// Resolves the ids of table when its header says they are unresolved. Every getter is called before any
// entry changes, and the header flag is cleared last: a getter that throws leaves the table as it was, to
// be resolved again on the next use.
void ResolveEventTable(EventTableEntry* table);
// The first entry of table, in order, of the trigger's kind that the trigger matches; null when none.
const EventTableEntry* FindEventEntry(EventTableEntry* table, const EventTrigger& trigger);
// Applies action to every entry of table between the header and the end.
void ForEachEventEntry(EventTableEntry* table, TableEntryAction& action);

// Builders of entries; the HFW_ macros below call them.
namespace EventTable {

constexpr EventTableEntry Header()
{
    EventTableEntry e;
    e.kind = EventKind::Header;
    e.flags = EventTableUnresolved;
    return e;
}

constexpr EventTableEntry End() { return EventTableEntry{}; }

namespace detail {

template <class T>
constexpr bool IsEventValue = std::is_integral_v<T> && sizeof(T) == 4;

// The low 32 bits of a word as T.
template <class T>
T Word32(LONG_PTR word)
{
    return static_cast<T>(static_cast<uint32_t>(static_cast<ULONG_PTR>(word)));
}

// A 32-bit value, or a pointer that takes its word whole (a text or object the notification carries).
template <class T>
constexpr bool IsEventArgument = IsEventValue<T> || std::is_pointer_v<T>;

template <class T>
T WordAs(LONG_PTR word)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(word);
    else
        return Word32<T>(word);
}

template <class Owner, class Class, class... Args, std::size_t... I>
LONG CallWithWords(Owner& owner, void (Class::*member)(Args...), const EventValues& v, std::index_sequence<I...>)
{
    (owner.*member)(WordAs<Args>(v.words[I])...);
    return 0;
}

template <class Owner, auto Member>
struct Thunk;

template <class Owner, class Class, class... Args, void (Class::*Member)(Args...)>
struct Thunk<Owner, Member> {
    static_assert(std::is_base_of_v<Class, Owner>, "the handler is a member of the table's class or its bases");
    static constexpr std::size_t arity = sizeof...(Args);
    static constexpr bool takesState = arity == 1 && (std::is_same_v<Args, ICommandUI&> && ...);
    static constexpr bool takesMenuValues = arity > 0 && (std::is_same_v<Args, LONG_PTR> && ...);
    static constexpr bool returnsResult = false;

    static LONG Call(HFWEventHandlerBase& owner, const EventValues& v)
    {
        Owner& self = static_cast<Owner&>(owner);
        if constexpr (takesState) {
            (self.*Member)(*v.state);
            return 0;
        } else if constexpr (takesMenuValues) {
            static_assert(arity <= 2, "menu handlers take one or two host values");
            if constexpr (arity == 1)
                (self.*Member)(v.words[0]);
            else
                (self.*Member)(v.words[0], v.words[1]);
            return 0;
        } else {
            static_assert((IsEventArgument<Args> && ...), "event handlers take 32-bit values or pointers");
            return CallWithWords(self, Member, v, std::index_sequence_for<Args...>{});
        }
    }
};

template <class Owner, class Class, LONG (Class::*Member)()>
struct Thunk<Owner, Member> {
    static_assert(std::is_base_of_v<Class, Owner>, "the handler is a member of the table's class or its bases");
    static constexpr std::size_t arity = 0;
    static constexpr bool takesState = false;
    static constexpr bool takesMenuValues = false;
    static constexpr bool returnsResult = true;
    static LONG Call(HFWEventHandlerBase& owner, const EventValues&) { return (static_cast<Owner&>(owner).*Member)(); }
};

// A handler of one pointer-sized value (a pointer, LONG_PTR or ULONG_PTR): the word at Index of the
// parameter block, whole.
template <class Owner, auto Member, std::size_t Index>
struct WordThunk;

template <class Owner, class Class, class Arg, void (Class::*Member)(Arg), std::size_t Index>
struct WordThunk<Owner, Member, Index> {
    static_assert(std::is_base_of_v<Class, Owner>, "the handler is a member of the table's class or its bases");
    static_assert(std::is_pointer_v<Arg> || std::is_same_v<Arg, LONG_PTR> || std::is_same_v<Arg, ULONG_PTR>,
                  "word handlers take one pointer or pointer-sized integer");
    static_assert(Index < HFWParameterBlock::MaxWords, "the word is inside the parameter block");

    static LONG Call(HFWEventHandlerBase& owner, const EventValues& v)
    {
        Owner& self = static_cast<Owner&>(owner);
        if constexpr (std::is_pointer_v<Arg>)
            (self.*Member)(reinterpret_cast<Arg>(v.words[Index]));
        else
            (self.*Member)(static_cast<Arg>(v.words[Index]));
        return 0;
    }
};

// Adaptor: the first N words of the block (a null block reads as zeros).
template <std::size_t N>
void ReadWords(const HFWParameterBlock* params, EventValues& values)
{
    static_assert(N <= HFWParameterBlock::MaxWords);
    if (params == nullptr)
        return;
    for (std::size_t i = 0; i < N; ++i)
        values.words[i] = params->words[i];
}

LONG DispatchExecute(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in);
LONG DispatchEnable(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in);
LONG DispatchObserverEvent(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in);
LONG DispatchMessage(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in);
LONG DispatchMenu(const EventTableEntry& e, HFWEventHandlerBase& owner, const EventInput& in);

constexpr EventTableEntry Make(EventKind kind, uint16_t idType, EventId id, EventId id2, EventDispatcher dispatcher,
                               EventAdaptor adaptor, EventHandlerThunk handler)
{
    EventTableEntry e;
    e.kind = kind;
    e.idType = idType;
    e.idGetter = id.getter;
    e.id = id.value;
    e.id2Getter = id2.getter;
    e.id2 = id2.value;
    e.dispatcher = dispatcher;
    e.adaptor = adaptor;
    e.handler = handler;
    return e;
}

} // namespace detail

template <class Owner, auto Member>
constexpr EventTableEntry Execute(EventId id, uint16_t idType = EventIdSingle, EventId id2 = 0)
{
    static_assert(detail::Thunk<Owner, Member>::arity == 0 && !detail::Thunk<Owner, Member>::returnsResult,
                  "execute handlers take nothing and return nothing");
    return detail::Make(EventKind::CommandExecute, idType, id, id2, &detail::DispatchExecute, nullptr,
                        &detail::Thunk<Owner, Member>::Call);
}

template <class Owner, auto Member>
constexpr EventTableEntry Enable(EventId id, uint16_t idType = EventIdSingle, EventId id2 = 0)
{
    static_assert(detail::Thunk<Owner, Member>::takesState, "enable handlers take the command state (ICommandUI&)");
    return detail::Make(EventKind::CommandEnable, idType, id, id2, &detail::DispatchEnable, nullptr,
                        &detail::Thunk<Owner, Member>::Call);
}

template <class Owner, auto Member>
constexpr EventTableEntry ObserverEvent(EventId id)
{
    constexpr std::size_t n = detail::Thunk<Owner, Member>::arity;
    static_assert(n <= 4 || n == 8, "observer handlers take 0, 1, 2, 3, 4 or 8 values");
    static_assert(!detail::Thunk<Owner, Member>::takesState && !detail::Thunk<Owner, Member>::takesMenuValues &&
                      !detail::Thunk<Owner, Member>::returnsResult,
                  "observer handlers take 32-bit values or pointers and return nothing");
    return detail::Make(EventKind::ObserverEvent, 0, id, 0, &detail::DispatchObserverEvent, &detail::ReadWords<n>,
                        &detail::Thunk<Owner, Member>::Call);
}

// An observer event whose handler takes the pointer-sized word at index (0-based) of the parameter block.
template <class Owner, auto Member, std::size_t Index>
constexpr EventTableEntry ObserverEventWord(EventId id)
{
    return detail::Make(EventKind::ObserverEvent, 0, id, 0, &detail::DispatchObserverEvent,
                        &detail::ReadWords<Index + 1>, &detail::WordThunk<Owner, Member, Index>::Call);
}

template <class Owner, auto Member>
constexpr EventTableEntry Message(EventId id, uint16_t mask)
{
    static_assert(detail::Thunk<Owner, Member>::returnsResult, "message handlers take nothing and return LONG");
    return detail::Make(EventKind::Message, mask, id, 0, &detail::DispatchMessage, &detail::ReadWords<0>,
                        &detail::Thunk<Owner, Member>::Call);
}

template <class Owner, auto Member>
constexpr EventTableEntry Menu(EventKind kind, EventId id, uint16_t idType = EventIdSingle, EventId id2 = 0)
{
    static_assert(detail::Thunk<Owner, Member>::takesMenuValues, "menu handlers take one or two LONG_PTR values");
    return detail::Make(kind, idType, id, id2, &detail::DispatchMenu, nullptr, &detail::Thunk<Owner, Member>::Call);
}

} // namespace EventTable

// Declares the table of Class inside its class body, with the overrides that search it and fall back to
// the base class.
#define HFW_DECLARE_EVENT_TABLE(Class)                                                                        \
public:                                                                                                       \
    const EventTableEntry* FindEntry(const EventTrigger& trigger, HFWEventHandlerBase*& owner) override;       \
    void ForEachEntry(TableEntryAction& action) override;                                                     \
    static EventTableEntry* EventTable() { return eventTable_; }                                              \
                                                                                                              \
private:                                                                                                      \
    using EventTableOwner = Class;                                                                            \
    static EventTableEntry eventTable_[];

// Opens the table of Class, whose entries are searched before those of Base.
#define HFW_BEGIN_EVENT_TABLE(Class, Base)                                                                    \
    const EventTableEntry* Class::FindEntry(const EventTrigger& trigger, HFWEventHandlerBase*& owner)         \
    {                                                                                                         \
        if (const EventTableEntry* entry = FindEventEntry(eventTable_, trigger)) {                            \
            owner = this;                                                                                     \
            return entry;                                                                                     \
        }                                                                                                     \
        return Base::FindEntry(trigger, owner);                                                               \
    }                                                                                                         \
    void Class::ForEachEntry(TableEntryAction& action)                                                        \
    {                                                                                                         \
        ForEachEventEntry(eventTable_, action);                                                               \
        Base::ForEachEntry(action);                                                                           \
    }                                                                                                         \
    EventTableEntry Class::eventTable_[] = {                                                                  \
        EventTable::Header(),

#define HFW_END_EVENT_TABLE()                                                                                 \
    EventTable::End()                                                                                         \
    }                                                                                                         \
    ;

// Entries. id, first and end are getters (HostId (*)()) or constants; a range is first <= id < end.
#define HFW_ON_COMMAND(id, member) EventTable::Execute<EventTableOwner, &EventTableOwner::member>(id),
#define HFW_ON_COMMAND_RANGE(first, end, member)                                                              \
    EventTable::Execute<EventTableOwner, &EventTableOwner::member>(first, EventIdRange, end),
#define HFW_ON_COMMAND_UPDATE(id, member) EventTable::Enable<EventTableOwner, &EventTableOwner::member>(id),
#define HFW_ON_COMMAND_UPDATE_RANGE(first, end, member)                                                       \
    EventTable::Enable<EventTableOwner, &EventTableOwner::member>(first, EventIdRange, end),
#define HFW_ON_EVENT(id, member) EventTable::ObserverEvent<EventTableOwner, &EventTableOwner::member>(id),
// An observer event whose handler takes one pointer-sized word, the one at index (0-based) of the block.
#define HFW_ON_EVENT_WORD(id, index, member)                                                                  \
    EventTable::ObserverEventWord<EventTableOwner, &EventTableOwner::member, index>(id),
// mask: MessageIdExact for the one id, MessageIdFamily for every id of the same high half.
#define HFW_ON_MESSAGE(id, mask, member) EventTable::Message<EventTableOwner, &EventTableOwner::member>(id, mask),
#define HFW_ON_POPUP_MENU(id, member)                                                                         \
    EventTable::Menu<EventTableOwner, &EventTableOwner::member>(EventKind::PopupMenuInit, id),
#define HFW_ON_SUB_MENU_RANGE(first, end, member)                                                             \
    EventTable::Menu<EventTableOwner, &EventTableOwner::member>(EventKind::SubMenuPick, first, EventIdRange, end),
#define HFW_ON_SUB_MENU(id, member)                                                                           \
    EventTable::Menu<EventTableOwner, &EventTableOwner::member>(EventKind::SubMenuPick, id),
