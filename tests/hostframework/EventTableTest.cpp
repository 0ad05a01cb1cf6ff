// Event tables: lookup order, id resolution, base-class fall-back and the dispatch of each entry kind.
#include "hostframework/EventTable.h"
#include "hostframework/HFWEventHandlerBase.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A bare entry for lookups that never dispatch.
EventTableEntry Entry(EventKind kind, uint16_t idType, EventId id, EventId id2 = 0)
{
    // Either id can be a plain number or a getter function, since EventId accepts both. The three
    // null pointers leave nothing to call, so tables built from these entries are fit for
    // searching only.
    return EventTable::detail::Make(kind, idType, id, id2, nullptr, nullptr, nullptr);
}

// Position of the entry found in table, -1 for none.
int FoundAt(EventTableEntry* table, const EventTrigger& trigger)
{
    // The subtraction counts the header as position 0, so the first real entry is 1.
    const EventTableEntry* found = FindEventEntry(table, trigger);
    return found != nullptr ? static_cast<int>(found - table) : -1;
}

TEST(EventTableLookup, EarlierEntryOfTheKindWinsAndOtherKindsNeverMatch)
{
    EventTableEntry table[] = {
        EventTable::Header(),
        Entry(EventKind::CommandEnable, EventIdSingle, 7),
        Entry(EventKind::CommandExecute, EventIdRange, 5, 9),
        Entry(EventKind::CommandExecute, EventIdSingle, 7),
        Entry(EventKind::ObserverEvent, 0, 7),
        EventTable::End(),
    };
    // Both position 2, the range from 5 to 9, and position 3, the single id 7, match command 7.
    // The range wins only because it stands first; an exact id gets no preference.
    EXPECT_EQ(FoundAt(table, CommandTrigger(7, EventKind::CommandExecute)), 2);
    EXPECT_EQ(FoundAt(table, CommandTrigger(7, EventKind::CommandEnable)), 1);
    EXPECT_EQ(FoundAt(table, ObserverEventTrigger(7)), 4);
    EXPECT_EQ(FoundAt(table, CommandTrigger(7, EventKind::PopupMenuInit)), -1);
    // Id 5 lies inside the execute range at position 2, but an observer trigger doesn't look at
    // entries of that kind.
    EXPECT_EQ(FoundAt(table, ObserverEventTrigger(5)), -1);
}

TEST(EventTableLookup, RangeIsHalfOpenAndComparedUnsigned)
{
    // The second range crosses 0x80000000. Compared as signed numbers its end would be negative
    // and lie below its start, so no id could match it.
    EventTableEntry table[] = {
        EventTable::Header(),
        Entry(EventKind::CommandExecute, EventIdRange, 5, 8),
        Entry(EventKind::CommandExecute, EventIdRange, 0x7FFFFFF0u, 0x80000010u),
        EventTable::End(),
    };
    struct Case {
        HostId id;
        int expected;
    };
    // Covers the ids on both sides of each bound. For the range 5 to 8, ids 5 and 7 match while 4
    // and 8 don't, so the end itself is excluded.
    const Case cases[] = {
        {4, -1},           {5, 1},           {7, 1},           {8, -1},
        {0x7FFFFFEF, -1},  {0x7FFFFFF0, 2},  {0x80000000, 2},  {0x8000000F, 2},
        {0x80000010, -1},  {0xFFFFFFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FoundAt(table, CommandTrigger(c.id, EventKind::CommandExecute)), c.expected) << std::hex << c.id;
}

TEST(EventTableLookup, MessageMaskSelectsExactIdOrWholeFamily)
{
    // The exact entry has to stand before the family entry, since the family covers its id as well
    // and the first match wins.
    EventTableEntry table[] = {
        EventTable::Header(),
        Entry(EventKind::Message, MessageIdExact, 0x00120003u),
        Entry(EventKind::Message, MessageIdFamily, 0x00120000u),
        EventTable::End(),
    };
    EXPECT_EQ(FoundAt(table, MsgEventTrigger(0x00120003u)), 1);
    EXPECT_EQ(FoundAt(table, MsgEventTrigger(0x00120004u)), 2);
    // The family entry ignores the low 16 bits: 0x0012FFFF still belongs to 0x00120000, whereas
    // 0x00130003 differs in the upper half and finds nothing.
    EXPECT_EQ(FoundAt(table, MsgEventTrigger(0x0012FFFFu)), 2);
    EXPECT_EQ(FoundAt(table, MsgEventTrigger(0x00130003u)), -1);
}

// Getters whose calls are counted and which can be made to throw.
int aCalls = 0, bCalls = 0, endCalls = 0;
bool bThrows = false;
HostId GetA() { return ++aCalls, 0x00410001u; }
HostId GetB()
{
    // Counted before the throw, so a failed attempt shows in the total too.
    ++bCalls;
    if (bThrows)
        throw std::runtime_error("no id registry");
    return 0x00420002u;
}
HostId GetRangeEnd() { return ++endCalls, 0x00410010u; }

TEST(EventTableResolution, GetterThatThrowsLeavesTableUnresolvedUntilItSucceeds)
{
    // The counters are globals shared by the tests in this file, so each test resets the ones it
    // checks.
    aCalls = bCalls = endCalls = 0;
    bThrows = true;
    EventTableEntry table[] = {
        EventTable::Header(),
        Entry(EventKind::CommandExecute, EventIdRange, GetA, GetRangeEnd),
        Entry(EventKind::ObserverEvent, 0, GetB),
        Entry(EventKind::CommandEnable, EventIdSingle, 0x99),
        EventTable::End(),
    };
    // The lookup first has to resolve the whole table. The getters of entry 1 answer, then GetB
    // throws for entry 2 and the exception reaches the caller.
    EXPECT_THROW(FindEventEntry(table, CommandTrigger(0x00410005u, EventKind::CommandExecute)), std::runtime_error);
    EXPECT_EQ(table[0].flags, EventTableUnresolved);
    // The ids of entry 1 stay 0 although its getters had already answered. A failed resolution
    // leaves no half-filled table, and the flag that remains on the header makes the next lookup
    // start again.
    EXPECT_EQ(table[1].id, 0u);
    EXPECT_EQ(table[1].id2, 0u);
    // An id given as a number is in place from the start and doesn't depend on the resolution.
    EXPECT_EQ(table[3].id, 0x99u);

    bThrows = false;
    // The second attempt succeeds, and 0x00410005 lies between the resolved bounds 0x00410001 and
    // 0x00410010.
    EXPECT_EQ(FoundAt(table, CommandTrigger(0x00410005u, EventKind::CommandExecute)), 1);
    EXPECT_EQ(FoundAt(table, ObserverEventTrigger(0x00420002u)), 2);
    EXPECT_EQ(FoundAt(table, CommandTrigger(0x99, EventKind::CommandEnable)), 3);
    // Clearing the flag is what lets later lookups go straight to the stored ids.
    EXPECT_EQ(table[0].flags, 0);
    EXPECT_EQ(table[1].idGetter, &GetA); // the getters stay for a reader of the table

    // Resolved once: further lookups and walks ask no getter again.
    struct Count final : TableEntryAction {
        int n = 0;
        void Apply(const EventTableEntry&) override { ++n; }
    } count;
    ForEachEventEntry(table, count);
    FindEventEntry(table, ObserverEventTrigger(1));
    // The walk visits the three real entries and leaves out the header and the end marker.
    EXPECT_EQ(count.n, 3);
    // Two calls for each getter: one in the attempt that threw and one in the attempt that
    // succeeded. The lookups and the walk after that added none.
    EXPECT_EQ(aCalls, 2);
    EXPECT_EQ(endCalls, 2);
    EXPECT_EQ(bCalls, 2);
}

TEST(EventTableResolution, TableWithoutTheFlagIsSearchedAsItStands)
{
    aCalls = 0;
    EventTableEntry table[] = {
        EventTable::Header(),
        Entry(EventKind::CommandExecute, EventIdSingle, GetA),
        EventTable::End(),
    };
    // The flag sits on the header and speaks for the whole table. With it cleared by hand, the
    // getter in entry 1 is not consulted.
    table[0].flags = 0;
    // Differs on purpose from the 0x00410001 that GetA would give, so the two lookups below show
    // which of the two values is searched.
    table[1].id = 0x1234;
    EXPECT_EQ(FoundAt(table, CommandTrigger(0x1234, EventKind::CommandExecute)), 1);
    EXPECT_EQ(FoundAt(table, CommandTrigger(0x00410001u, EventKind::CommandExecute)), -1);
    EXPECT_EQ(aCalls, 0);
}

// A command-state object that records what it was told.
class RecordingCommandUI final : public ICommandUI {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetText(KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP Enable(VARIANT_BOOL enable) override { return enabled.push_back(enable), S_OK; }
    STDMETHODIMP SetCheck(LONG, LONG) override { return S_OK; }
    // Holds the values in call order. An empty list means Enable was not called, which is not the
    // same as a call with VARIANT_FALSE.
    std::vector<VARIANT_BOOL> enabled;
};

// Every handler appends what it received to calls.
class Recorder : public HFWEventHandlerBase {
public:
    // Handlers write here instead of returning something, so a test can check which handlers ran,
    // in what order and with what arguments.
    std::vector<std::string> calls;
    void Record(std::string what) { calls.push_back(std::move(what)); }
};

// Stands in a table row as a getter, so the id is known only once that table is resolved. The
// tests call it directly to get the same number.
HostId GetOwnSaveId() { return 0x00510002u; }

class BaseHandler : public Recorder {
    HFW_DECLARE_EVENT_TABLE(BaseHandler)
public:
    void OnShared() { Record("base shared"); }
    void OnBaseOnly() { Record("base only"); }
    // Disables the command on purpose. The automatic enabling through an execute row passes
    // VARIANT_TRUE, so the recorded value tells which path was taken.
    void OnBaseEnable(ICommandUI& state) { state.Enable(VARIANT_FALSE), Record("base enable"); }
    void OnEvent0() { Record("e0"); }
    void OnEvent1(LONG a) { Record("e1 " + std::to_string(a)); }
    void OnEvent2(LONG a, LONG b) { Record("e2 " + std::to_string(a) + " " + std::to_string(b)); }
    void OnEvent3(LONG a, LONG b, LONG c) { Record("e3 " + Join({a, b, c})); }
    void OnEvent4(LONG a, LONG b, LONG c, LONG d) { Record("e4 " + Join({a, b, c, d})); }
    // The last parameter is unsigned, unlike the other seven, so it is printed on its own rather
    // than through Join, which takes LONG values.
    void OnEvent8(LONG a, LONG b, LONG c, LONG d, LONG e, LONG f, LONG g, ULONG h)
    {
        Record("e8 " + Join({a, b, c, d, e, f, g}) + " " + std::to_string(h));
    }
    void OnPopup(LONG_PTR menu) { Record("popup " + std::to_string(menu)); }
    void OnPick(LONG_PTR a, LONG_PTR b) { Record("pick " + std::to_string(a) + " " + std::to_string(b)); }
    // Returning 0 stops the message and returning 1, as OnPass does, lets it go on. The flags are
    // read while the message is being dispatched, so 0x40 is logged as "stop 64".
    LONG OnStop() { return Record("stop " + std::to_string(MessageFlags())), 0; }
    LONG OnPass() { return Record("pass"), 1; }

    static std::string Join(std::initializer_list<LONG> values)
    {
        // The separator is added only when the string already has text, so {1, 2} gives "1 2" with
        // no space at either end.
        std::string s;
        for (LONG v : values)
            s += (s.empty() ? "" : " ") + std::to_string(v);
        return s;
    }
};

// Order matters for the two message rows: the family row also covers 0x00120003, so placed first
// it would keep OnStop from ever being reached. The sub-menu range takes ids 30 to 39.
HFW_BEGIN_EVENT_TABLE(BaseHandler, Recorder)
    HFW_ON_COMMAND(10, OnShared)
    HFW_ON_COMMAND(11, OnBaseOnly)
    HFW_ON_COMMAND_UPDATE(12, OnBaseEnable)
    HFW_ON_EVENT(100, OnEvent0)
    HFW_ON_EVENT(101, OnEvent1)
    HFW_ON_EVENT(102, OnEvent2)
    HFW_ON_EVENT(103, OnEvent3)
    HFW_ON_EVENT(104, OnEvent4)
    HFW_ON_EVENT(108, OnEvent8)
    HFW_ON_POPUP_MENU(20, OnPopup)
    HFW_ON_SUB_MENU_RANGE(30, 40, OnPick)
    HFW_ON_MESSAGE(0x00120003u, MessageIdExact, OnStop)
    HFW_ON_MESSAGE(0x00120000u, MessageIdFamily, OnPass)
HFW_END_EVENT_TABLE()

class DerivedHandler : public BaseHandler {
    HFW_DECLARE_EVENT_TABLE(DerivedHandler)
public:
    void OnDerivedShared() { Record("derived shared"); }
    void OnSave() { Record("save"); }
    void OnSaveEnable(ICommandUI& state) { state.Enable(VARIANT_FALSE), Record("save enable"); }
    void OnRange() { Record("range"); }
};

// Id 10 repeats a base row to override it. Id 12 has only an execute row here, while its enable
// row is in the base table. The save rows use a getter, so this table needs resolving before its
// first search.
HFW_BEGIN_EVENT_TABLE(DerivedHandler, BaseHandler)
    HFW_ON_COMMAND(10, OnDerivedShared)
    HFW_ON_COMMAND(12, OnRange)
    HFW_ON_COMMAND(GetOwnSaveId, OnSave)
    HFW_ON_COMMAND_UPDATE(GetOwnSaveId, OnSaveEnable)
    HFW_ON_COMMAND_RANGE(50, 60, OnRange)
    HFW_ON_COMMAND(13, OnRange)
HFW_END_EVENT_TABLE()

TEST(EventTableHandler, DerivedTableFirstThenBaseTable)
{
    DerivedHandler h;
    // The search ends at the derived row, so the base handler for the same id doesn't run as well.
    EXPECT_EQ(h.ExecuteCommand(10), S_OK);
    // The derived table has no row for 11, so the search goes on in the base table.
    EXPECT_EQ(h.ExecuteCommand(11), S_OK);
    EXPECT_EQ(h.ExecuteCommand(GetOwnSaveId()), S_OK);
    EXPECT_EQ(h.ExecuteCommand(55), S_OK);
    // 60 is the excluded end of the range from 50 to 60, and the base table has no row for it
    // either.
    EXPECT_EQ(h.ExecuteCommand(60), S_FALSE);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"derived shared", "base only", "save", "range"}));

    BaseHandler base;
    EXPECT_EQ(base.ExecuteCommand(10), S_OK);
    // The fall-back runs only from derived to base: a plain BaseHandler doesn't see the rows of a
    // class derived from it.
    EXPECT_EQ(base.ExecuteCommand(GetOwnSaveId()), S_FALSE);
    EXPECT_EQ(base.calls, std::vector<std::string>{"base shared"});
}

TEST(EventTableHandler, ForEachEntryWalksDerivedTableThenBase)
{
    struct Kinds final : TableEntryAction {
        std::vector<HostId> ids;
        void Apply(const EventTableEntry& e) override { ids.push_back(e.id); }
    } walk;
    DerivedHandler h;
    h.ForEachEntry(walk);
    // Six derived rows and thirteen base rows. A row added to either table changes this sum and
    // the positions checked below.
    ASSERT_EQ(walk.ids.size(), 6u + 13u);
    EXPECT_EQ(walk.ids[0], 10u);
    // No lookup came before the walk, so finding the getter's id here shows that the walk resolves
    // the table itself.
    EXPECT_EQ(walk.ids[2], GetOwnSaveId());
    // Position 6 is the first base row. It repeats id 10, so the walk also reports rows that a
    // lookup would never reach because a derived row hides them.
    EXPECT_EQ(walk.ids[6], 10u);
    EXPECT_EQ(walk.ids.back(), 0x00120000u);
}

TEST(EventTableHandler, UpdateEnablesThroughEnablerOrExecuteEntry)
{
    struct Case {
        HostId id;
        HRESULT result;
        std::vector<VARIANT_BOOL> enabled;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {GetOwnSaveId(), S_OK, {VARIANT_FALSE}, {"save enable"}}, // own enabler, not the automatic one
        {55, S_OK, {VARIANT_TRUE}, {}},                          // execute range only
        {11, S_OK, {VARIANT_TRUE}, {}},                          // execute only, in the base table
        {12, S_OK, {VARIANT_FALSE}, {"base enable"}},            // base enabler beats derived execute
        {99, S_FALSE, {}, {}},                                   // unknown: left to the host
    };
    // Enable rows are looked for in both tables before any execute row counts. For id 12, a search
    // that finished the derived table first would stop at its execute row and record VARIANT_TRUE.
    // Each case gets a new handler and state, so nothing carries over.
    for (const Case& c : cases) {
        DerivedHandler h;
        RecordingCommandUI state;
        EXPECT_EQ(h.UpdateCommand(c.id, &state), c.result) << c.id;
        EXPECT_EQ(state.enabled, c.enabled) << c.id;
        EXPECT_EQ(h.calls, c.calls) << c.id;
    }
}

TEST(EventTableHandler, ObserverAdaptorsPassTheLow32BitsOfEachWordInOrder)
{
    HFWParameterBlock block;
    block.count = 8;
    // Word 1, for example, is 2^40 + 22. Cut to 32 bits it is 22, so a set bit in the high half
    // must not show in the logged numbers.
    for (int i = 0; i < 8; ++i)
        block.words[i] = (static_cast<LONG_PTR>(1) << 40) + 11 * (i + 1); // the high half is ignored
    block.words[7] = -1;                                                  // and read as ULONG
    struct Case {
        HostId event;
        std::string call;
    };
    const Case cases[] = {
        {100, "e0"},
        {101, "e1 11"},
        {102, "e2 11 22"},
        {103, "e3 11 22 33"},
        {104, "e4 11 22 33 44"},
        {108, "e8 11 22 33 44 55 66 77 4294967295"},
    };
    for (const Case& c : cases) {
        BaseHandler h;
        h.NotifyEvent(c.event, &block);
        EXPECT_EQ(h.calls, std::vector<std::string>{c.call}) << c.event;
    }
    BaseHandler h;
    // With a null block each parameter is read as 0, so the handler still runs and logs "e2 0 0".
    h.NotifyEvent(102, nullptr); // the empty block
    h.NotifyEvent(105, &block);  // no entry
    EXPECT_EQ(h.calls, std::vector<std::string>{"e2 0 0"});
}

TEST(EventTableHandler, MenuDispatchPassesHostValuesByKind)
{
    DerivedHandler h;
    // The value needs more than 32 bits, so the logged 481036337152 shows that menu values are
    // passed whole, unlike the LONG parameters of event handlers.
    EXPECT_EQ(h.DispatchCommand(20, 6, 0x7000000000, 0), S_OK);
    EXPECT_EQ(h.DispatchCommand(35, 7, 3, 4), S_OK);
    EXPECT_EQ(h.DispatchCommand(20, 7, 1, 2), S_FALSE); // popup entry is not a sub-menu entry
    // 40 is the excluded end of the sub-menu range, so the last id it takes is 39.
    EXPECT_EQ(h.DispatchCommand(40, 7, 1, 2), S_FALSE);
    // Command 10 does have an execute row, but kind 2 is turned away and that handler is not run.
    EXPECT_EQ(h.DispatchCommand(10, 2, 0, 0), S_FALSE); // only menu kinds are dispatched this way
    EXPECT_EQ(h.calls, (std::vector<std::string>{"popup 481036337152", "pick 3 4"}));
}

// A message with an id, flags and payload.
class FakeMessage final : public IMessage {
public:
    FakeMessage(HostId id, ULONG flags) : id_(id), flags_(flags) {}
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeId(HostId*) override { return E_NOTIMPL; }
    STDMETHODIMP GetId(HostId* id) override { return *id = id_, S_OK; }
    STDMETHODIMP GetFlags(ULONG* flags) override { return *flags = flags_, S_OK; }
    STDMETHODIMP Clone(IMessage**) override { return E_NOTIMPL; }
    // Counts the request and hands out a null payload, so a test can tell whether the dispatch got
    // as far as asking for it.
    STDMETHODIMP GetPayload(const HFWParameterBlock** params) override { return ++payloadAsked, *params = nullptr, S_OK; }
    STDMETHODIMP SetOriginator(void*) override { return E_NOTIMPL; }
    STDMETHODIMP IsOriginator(void*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    int payloadAsked = 0;

private:
    HostId id_;
    ULONG flags_;
};

TEST(EventTableHandler, MessageIsHandledOnlyWhenTheHandlerStopsIt)
{
    struct Case {
        HostId id;
        LONG result;
        std::vector<std::string> calls;
        int payloadAsked;
    };
    // The result is the reverse of what the handler returns: OnStop returns 0 and gives 1, OnPass
    // returns 1 and gives 0. A message without a row also gives 0, but its payload is never asked
    // for.
    const Case cases[] = {
        {0x00120003u, 1, {"stop 64"}, 1},
        {0x00120007u, 0, {"pass"}, 1},
        {0x00130003u, 0, {}, 0},
    };
    for (const Case& c : cases) {
        DerivedHandler h; // message entries of the base table reached through the derived one
        FakeMessage message(c.id, 0x40);
        EXPECT_EQ(h.DispatchMessage(&message), c.result) << std::hex << c.id;
        EXPECT_EQ(h.calls, c.calls) << std::hex << c.id;
        EXPECT_EQ(message.payloadAsked, c.payloadAsked);
    }
}

// Handlers of one payload word, bound by index: a pointer, a signed and an unsigned word.
struct Item {
    int n = 0;
};

class WordHandler : public Recorder {
    HFW_DECLARE_EVENT_TABLE(WordHandler)
public:
    // The pointer comes straight from a payload word and is null for an empty block, so it is
    // checked before use.
    void OnItem(Item* item) { Record(item != nullptr ? "item " + std::to_string(item->n) : "item null"); }
    void OnFirst(LONG_PTR value) { Record("first " + std::to_string(value)); }
    void OnLast(ULONG_PTR value) { Record("last " + std::to_string(value)); }
};

// The second argument is the index of the word to pass. The rows use the first index, one in the
// middle and the last one the block can hold.
HFW_BEGIN_EVENT_TABLE(WordHandler, Recorder)
    HFW_ON_EVENT_WORD(200, 5, OnItem)
    HFW_ON_EVENT_WORD(201, 0, OnFirst)
    HFW_ON_EVENT_WORD(202, HFWParameterBlock::MaxWords - 1, OnLast)
HFW_END_EVENT_TABLE()

TEST(EventTableHandler, WordRowsPassTheWholeWordOfTheirIndex)
{
    Item item{42};
    HFWParameterBlock block;
    block.count = HFWParameterBlock::MaxWords;
    // Word i is (i + 1) * 2^40 + i, so the words differ in both halves. A wrong index or a value
    // cut to 32 bits would give another number.
    for (size_t i = 0; i < HFWParameterBlock::MaxWords; ++i)
        block.words[i] = (static_cast<LONG_PTR>(i + 1) << 40) + static_cast<LONG_PTR>(i); // high half kept
    // The low 32 bits of this value are all zero, so a handler given only those would log 0
    // instead of -1099511627776.
    block.words[0] = -(static_cast<LONG_PTR>(1) << 40);
    block.words[5] = reinterpret_cast<LONG_PTR>(&item);
    // Taken from the block rather than written out, because the value depends on MaxWords. The
    // cast matches the unsigned parameter of OnLast.
    const ULONG_PTR last = static_cast<ULONG_PTR>(block.words[HFWParameterBlock::MaxWords - 1]);
    struct Case {
        HostId event;
        std::string call;
    };
    const Case cases[] = {
        {200, "item 42"},
        {201, "first -1099511627776"},
        {202, "last " + std::to_string(last)},
    };
    for (const Case& c : cases) {
        WordHandler h;
        h.NotifyEvent(c.event, &block);
        EXPECT_EQ(h.calls, std::vector<std::string>{c.call}) << c.event;
    }
    WordHandler h;
    h.NotifyEvent(200, nullptr); // the empty block gives a null pointer
    // Without a row for 203 nothing is recorded, so the only entry is the one from the null block.
    h.NotifyEvent(203, &block);  // no row
    EXPECT_EQ(h.calls, std::vector<std::string>{"item null"});
}

} // namespace
