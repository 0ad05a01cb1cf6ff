// Menu commands by path: the command id of a menu item made while a class's command owner registers,
// and running it the way the host does (update with a command-state object, then execute when enabled).
#include "tests/common/StackComObject.h"
#include "HostFixture.h"
#include "core/String.h"
#include "platform/hostsdk/HostSdk.h"

#include <string>
#include <vector>

namespace {

// Registers a few menu items for two classes and then finds and runs them by path through the
// framework's exports. The fixture obtains the command item factory and the view service from the
// class registry and registers an owner for each class, followed by its items. FakeHandler stands
// at the other end: it records the command ids it is given and answers with a state set by the
// test. The tests compare those records with ids computed from the class GUID and the item number.
constexpr GUID DocumentClassGuid = "{0D3C8A10-5B7E-4F21-9A66-2C4E8B1D7F30}"_guid;
constexpr GUID ViewClassGuid = "{7E91F2A4-3C08-4B5D-8E17-6A2D9C0B4E51}"_guid;

// A command handler that states and runs commands as told.
class FakeHandler final : public StackComObject<IHFWCommandHandler> {
public:
    FakeHandler() : StackComObject(IID_IHFWCommandHandler, 1) {}
    STDMETHODIMP Execute(HostId commandId) override
    {
        executed.push_back(commandId);
        return S_OK;
    }
    STDMETHODIMP Update(HostId commandId, ICommandUI* state) override
    {
        updated.push_back(commandId);
        // The text, the enable flag and the check mark set here come back in the state string that
        // the run export returns.
        state->SetText(KVT::String(L"A&nalyze Channel").GetInterface());
        state->Enable(enable ? VARIANT_TRUE : VARIANT_FALSE);
        state->SetCheck(1, 1);
        return S_OK;
    }
    STDMETHODIMP Dispatch(HostId, LONG, LONG_PTR, LONG_PTR) override { return S_FALSE; }

    // Decides whether a run gets past Update; with false, Execute must not be reached.
    bool enable = true;
    std::vector<HostId> updated;
    std::vector<HostId> executed;
};

std::wstring Take(BSTR text)
{
    // Takes over the BSTR: it copies by stored length, so embedded nulls survive, then frees it.
    // The caller must not use the pointer afterwards.
    std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return result;
}

class MenuCommandTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        void* out = nullptr;
        ASSERT_EQ(classes->GetObject(HostServiceId::CommandItemFactory, IID_ICommandItemFactory, &out), S_OK);
        factory = static_cast<ICommandItemFactory*>(out);
        ASSERT_EQ(classes->GetObject(HostServiceId::View, IID_IViewService, &out), S_OK);
        views = static_cast<IViewService*>(out);
        // Only needed to reach the two services, which hold references of their own until
        // TearDown.
        classes->Release();
        find = FrameworkExport<HfwFindMenuCommandProc>(HfwFindMenuCommandName);
        run = FrameworkExport<HfwRunMenuCommandProc>(HfwRunMenuCommandName);
        ASSERT_NE(find, nullptr);
        ASSERT_NE(run, nullptr);

        // As a document class registers: its owner first, then its commands; then a view class.
        Register(DocumentClassGuid, &documentHandler, {{23, L"Cardivue^EXTENSION|"}, {5, L"Cardivue|A&nalyze Channel"},
                                                       {6, L"Cardivue|&Settings..."}});
        Register(ViewClassGuid, &viewHandler, {{2, L"Cardivue|&Views|&Averaging"}});
    }
    void TearDown() override
    {
        // Commands go first, then their owners, then the services that made them, and only then
        // the base fixture. The two handlers are members, so they are still alive while the owners
        // are released.
        for (IHFWCommand* command : commands)
            reinterpret_cast<IUnknown*>(command)->Release();
        for (IUnknown* owner : owners)
            owner->Release();
        views->Release();
        factory->Release();
        HostFixture::TearDown();
    }

    struct Item {
        LONG number;
        const wchar_t* path;
    };
    void Register(const GUID& classGuid, IHFWCommandHandler* handler, const std::vector<Item>& items)
    {
        IUnknown* owner = nullptr;
        // Has to come before the items. CreateCommandItem is given no class GUID, yet the ids come
        // out under this class, so an item belongs to the owner registered last.
        ASSERT_EQ(views->GetCommandOwner(classGuid, handler, nullptr, &owner), S_OK);
        owners.push_back(owner);
        for (const Item& item : items) {
            IHFWCommand* command = nullptr;
            ASSERT_EQ(factory->CreateCommandItem(item.number, nullptr, 2000, KVT::String(item.path).GetInterface(), 0,
                                                 nullptr, nullptr, 2, 0, 0, &command),
                      S_OK);
            commands.push_back(command);
        }
    }
    // Builds the id a command should have: the class GUID's registry id in the high half and the
    // item number in the low half. If the GUID has id 9, item 5 gives 0x00090005. The number must
    // fit in 16 bits, or it would change the half above.
    static HostId Id(const GUID& guid, LONG number)
    {
        auto* ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
        USHORT id = 0;
        ids->GetGuidId(guid, &id);
        ids->Release();
        return (static_cast<HostId>(id) << 16) | static_cast<HostId>(number);
    }

    ICommandItemFactory* factory = nullptr;
    IViewService* views = nullptr;
    HfwFindMenuCommandProc find = nullptr;
    HfwRunMenuCommandProc run = nullptr;
    FakeHandler documentHandler;
    FakeHandler viewHandler;
    std::vector<IHFWCommand*> commands;
    std::vector<IUnknown*> owners;
};

TEST_F(MenuCommandTest, APathAnswersItsOwnersCommandId)
{
    struct Case {
        const wchar_t* path;
        HostId expected;
    };
    // The second path carries ^EXTENSION although the item was registered without it, and still
    // finds the same item.
    for (const Case& c : {Case{L"Cardivue|A&nalyze Channel", Id(DocumentClassGuid, 5)},
                          Case{L"Cardivue^EXTENSION|&Settings...", Id(DocumentClassGuid, 6)},
                          Case{L"Cardivue|&Views|&Averaging", Id(ViewClassGuid, 2)}}) {
        uint32_t id = 0;
        BSTR problem = nullptr;
        EXPECT_EQ(find(c.path, &id, &problem), S_OK) << Take(problem);
        EXPECT_EQ(id, c.expected) << std::wstring(c.path);
    }
}

TEST_F(MenuCommandTest, UnknownPathsAndPopupsAreClearErrors)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* problem;
    };
    // The ampersand counts in the comparison, so leaving it out finds nothing. Views exists only
    // as the popup above Averaging and has no command of its own.
    for (const Case& c : {Case{L"Cardivue|Analyze Channel", L"no menu item \"Cardivue|Analyze Channel\""},
                          Case{L"Cardivue|&Views", L"menu item \"Cardivue|&Views\" is not a command"},
                          Case{L"", L"no menu item \"\""}}) {
        // Starts at 1, so the 0 below shows that a failed search clears the id.
        uint32_t id = 1;
        BSTR problem = nullptr;
        EXPECT_EQ(find(c.path, &id, &problem), E_INVALIDARG);
        EXPECT_EQ(id, 0u);
        EXPECT_EQ(Take(problem), c.problem);
    }
}

TEST_F(MenuCommandTest, RunUpdatesThenExecutesOnTheTarget)
{
    // Passed as the target, it must receive both calls in place of documentHandler, which owns the
    // same command id.
    FakeHandler document;
    BSTR state = nullptr;
    BSTR problem = nullptr;
    ASSERT_EQ(run(L"Cardivue|A&nalyze Channel", &document, &state, &problem), S_OK) << Take(problem);
    EXPECT_EQ(Take(state), L"enabled 1 check 1 text \"A&nalyze Channel\"");
    EXPECT_EQ(document.updated, std::vector<HostId>{Id(DocumentClassGuid, 5)});
    EXPECT_EQ(document.executed, std::vector<HostId>{Id(DocumentClassGuid, 5)});
    EXPECT_EQ(document.count, 1u) << "the target's reference is given back";
    EXPECT_TRUE(documentHandler.executed.empty());
}

TEST_F(MenuCommandTest, WithoutATargetTheClassOwnerRunsIt)
{
    BSTR state = nullptr;
    BSTR problem = nullptr;
    ASSERT_EQ(run(L"Cardivue|&Views|&Averaging", nullptr, &state, &problem), S_OK) << Take(problem);
    // The state string belongs to the caller even when a test has no use for it.
    SysFreeString(state);
    EXPECT_EQ(viewHandler.executed, std::vector<HostId>{Id(ViewClassGuid, 2)});
    EXPECT_TRUE(documentHandler.executed.empty());
}

TEST_F(MenuCommandTest, ADisabledCommandIsNotExecuted)
{
    FakeHandler document;
    document.enable = false;
    BSTR state = nullptr;
    BSTR problem = nullptr;
    EXPECT_EQ(run(L"Cardivue|A&nalyze Channel", &document, &state, &problem), E_ACCESSDENIED);
    // The state is filled in although the run is refused, because Update comes before the enabled
    // check. That is also why one update is recorded and no execution.
    EXPECT_EQ(Take(state), L"enabled 0 check 1 text \"A&nalyze Channel\"");
    const std::wstring why = Take(problem);
    EXPECT_NE(why.find(L"is disabled"), std::wstring::npos) << why;
    EXPECT_EQ(document.updated.size(), 1u);
    EXPECT_TRUE(document.executed.empty());
}

} // namespace
