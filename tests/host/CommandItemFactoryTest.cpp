// The framework's command-item factory: the calls it records, the command objects it hands out and the
// menu it builds from them.
#include "HostFixture.h"
#include "core/String.h"
#include "platform/hostsdk/HostSdk.h"

#include <string>
#include <vector>

namespace {

// Makes groups, separators and menu items through the command-item factory, then reads back what
// the framework recorded, the menu it built and its last error through exported functions. The
// creating helpers receive the new command in last and pass the result through Keep, which moves
// the command into a list. TearDown releases that list and the factory while the host is still
// running. The readers are static because they depend on the running host and not on the fixture's
// members.
class CommandItemFactoryTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        auto* registry = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        ASSERT_NE(registry, nullptr);
        void* out = nullptr;
        ASSERT_EQ(registry->GetObject(HostServiceId::CommandItemFactory, IID_ICommandItemFactory, &out), S_OK);
        registry->Release();
        factory = static_cast<ICommandItemFactory*>(out);
    }
    void TearDown() override
    {
        for (IHFWCommand* command : commands)
            reinterpret_cast<IUnknown*>(command)->Release();
        if (factory != nullptr)
            factory->Release();
        HostFixture::TearDown();
    }

    // The calls the module's command wrappers make.
    HRESULT Group(const wchar_t* name, const wchar_t* id)
    {
        // The second string comes back as the group's id in the menu text and 10000 as its order.
        // The temporary strings live until the whole expression ends, so the interfaces taken from
        // them stay valid during the call.
        return Keep(factory->CreateCommand(0, nullptr, KVT::String(name).GetInterface(), 0, 0, 0,
                                           KVT::String(id).GetInterface(), 0, 0, 56, 0, 0, 10000, &last));
    }
    HRESULT Separator(const wchar_t* path)
    {
        // Uses the same factory method as a group, but without an id and with 2 where a group has
        // 56. The path ends in a level named "-", which the menu text shows as the separator line.
        return Keep(factory->CreateCommand(0, nullptr, KVT::String(path).GetInterface(), 0, 0, 0, nullptr, 0, 0, 2, 0,
                                           0, 0, &last));
    }
    HRESULT Command(LONG n, const wchar_t* path, UINT base, UINT image, ULONG flags)
    {
        // The last string is empty but present, and the record shows it as "". MenuItem passes
        // null pointers in these places, which are recorded as 0.
        return Keep(factory->CreateCommandItem(n, module, base, KVT::String(path).GetInterface(), image,
                                               KVT::String(L"CARDIVUE").GetInterface(), KVT::String().GetInterface(),
                                               flags, 0, 0, &last));
    }
    HRESULT MenuItem(LONG n, const wchar_t* path, UINT base)
    {
        return Keep(factory->CreateCommandItem(n, module, base, KVT::String(path).GetInterface(), 0, nullptr, nullptr,
                                               2, 0, 0, &last));
    }

    static std::wstring TakeBstr(BSTR text)
    {
        // Taking the length from the BSTR keeps any embedded null characters, and a null BSTR
        // gives an empty string. The text is freed here, so the caller must not use it afterwards.
        std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
        SysFreeString(text);
        return result;
    }
    static std::vector<std::wstring> Calls()
    {
        std::vector<std::wstring> calls;
        // The count and the records both come from the framework, so the list covers the calls of
        // the current host run, refused ones included.
        const ULONG n =
            FrameworkExport<HfwTestServiceCallCountProc>(HfwTestServiceCallCountName)(HostServiceId::CommandItemFactory);
        for (ULONG i = 0; i < n; ++i) {
            BSTR call = nullptr;
            EXPECT_EQ(FrameworkExport<HfwTestCommandItemCallProc>(HfwTestCommandItemCallName)(i, &call), S_OK);
            calls.push_back(TakeBstr(call));
        }
        return calls;
    }
    static std::wstring Menu()
    {
        BSTR text = nullptr;
        EXPECT_EQ(FrameworkExport<HfwMenuTextProc>(HfwMenuTextName)(&text), S_OK);
        return TakeBstr(text);
    }
    static std::wstring LastError()
    {
        BSTR text = nullptr;
        EXPECT_EQ(FrameworkExport<HfwTestCommandItemLastErrorProc>(HfwTestCommandItemLastErrorName)(&text), S_OK);
        return TakeBstr(text);
    }

    // Runs after the factory call has filled last. The exchange leaves last null for the next
    // call, so a refused call that follows cannot appear to have returned the previous command.
    HRESULT Keep(HRESULT hr)
    {
        if (last != nullptr)
            commands.push_back(std::exchange(last, nullptr));
        return hr;
    }

    ICommandItemFactory* factory = nullptr;
    // A made-up handle whose value can be recognised in the records, where it is printed as 4096.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(4096));
    IHFWCommand* last = nullptr;
    std::vector<IHFWCommand*> commands;
};

TEST_F(CommandItemFactoryTest, RecordsEveryCallWithItsArguments)
{
    ASSERT_EQ(Group(L"Cardivue", L"CARDIVUE"), S_OK);
    ASSERT_EQ(MenuItem(23, L"Cardivue^EXTENSION|", 2000), S_OK);
    ASSERT_EQ(Command(2, L"Cardivue|&Settings...", 2016, 125, 10), S_OK);
    ASSERT_EQ(Separator(L"Cardivue|-"), S_OK);
    // Records that start with 7 come from CreateCommand and those that start with 8 from
    // CreateCommandItem; the arguments follow in call order, without the output pointer.
    EXPECT_EQ(Calls(), (std::vector<std::wstring>{
                           L"7(0, 0, \"Cardivue\", 0, 0, 0, \"CARDIVUE\", 0, 0, 56, 0, 0, 10000)",
                           L"8(23, 4096, 2000, \"Cardivue^EXTENSION|\", 0, 0, 0, 2, 0, 0)",
                           L"8(2, 4096, 2016, \"Cardivue|&Settings...\", 125, \"CARDIVUE\", \"\", 10, 0, 0)",
                           L"7(0, 0, \"Cardivue|-\", 0, 0, 0, 0, 0, 0, 2, 0, 0, 0)",
                       }));
    EXPECT_EQ(commands.size(), 4u);
}

TEST_F(CommandItemFactoryTest, BuildsTheMenuTreeFromPaths)
{
    ASSERT_EQ(Group(L"Cardivue", L"CARDIVUE"), S_OK);
    ASSERT_EQ(MenuItem(23, L"Cardivue^EXTENSION|", 2000), S_OK);
    ASSERT_EQ(Command(2, L"Cardivue|&Settings...", 2016, 125, 10), S_OK);
    ASSERT_EQ(Separator(L"Cardivue|-"), S_OK);
    // A path that ends in "|" describes the pop-up itself and not an entry inside it. Items 7 and
    // 8 name the same level and are therefore placed beneath it.
    ASSERT_EQ(Command(22, L"Cardivue|Analysis &Plots|", 2080, 130, 522), S_OK);
    ASSERT_EQ(MenuItem(7, L"Cardivue|Analysis &Plots|&QT/RR Plot", 2096), S_OK);
    ASSERT_EQ(MenuItem(8, L"Cardivue|Analysis &Plots|Q&T/Time Plot", 2112), S_OK);
    // The same separator path as before: it must add a second line at this position and not be
    // merged with the first.
    ASSERT_EQ(Separator(L"Cardivue|-"), S_OK);
    ASSERT_EQ(MenuItem(17, L"Cardivue|&Clear Analysis", 2208), S_OK);
    // A level named before its pop-up is described, and a second top-level menu.
    ASSERT_EQ(MenuItem(3, L"Tools|Deep|&Item", 3000), S_OK);
    // Each level is indented by two spaces. Text after "^" is set apart from the level's name, and
    // "Tools" and "Deep" have no brackets because no call described them.
    EXPECT_EQ(Menu(), L"group \"Cardivue\" id \"CARDIVUE\" order 10000\n"
                      L"Cardivue ^EXTENSION [23, strings 2000, flags 2]\n"
                      L"  &Settings... [2, strings 2016, image 125, flags 10]\n"
                      L"  -\n"
                      L"  Analysis &Plots [22, strings 2080, image 130, flags 522]\n"
                      L"    &QT/RR Plot [7, strings 2096, flags 2]\n"
                      L"    Q&T/Time Plot [8, strings 2112, flags 2]\n"
                      L"  -\n"
                      L"  &Clear Analysis [17, strings 2208, flags 2]\n"
                      L"Tools\n"
                      L"  Deep\n"
                      L"    &Item [3, strings 3000, flags 2]\n");
}

TEST_F(CommandItemFactoryTest, MalformedPathsAreRefusedWithTheProblem)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* problem;
    };
    // In the last case "^EXTENSION" leaves nothing in front of the "^", so the level has no name.
    // A trailing "|" alone is not an empty level, as the menu test shows.
    const Case cases[] = {
        {L"", L"empty menu path"},
        {L"Cardivue||&Item", L"empty menu level in \"Cardivue||&Item\""},
        {L"|&Item", L"empty menu level in \"|&Item\""},
        {L"^EXTENSION|", L"empty menu level in \"^EXTENSION|\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(MenuItem(9, c.path, 2128), E_INVALIDARG);
        EXPECT_EQ(last, nullptr);
        const std::wstring error = LastError();
        // Searches for the problem inside the message, so the message may hold further text around
        // it.
        EXPECT_NE(error.find(c.problem), std::wstring::npos) << ::testing::PrintToString(error);
    }
    // Called directly because the helpers always pass a string object, and a null path is a
    // different case from an empty one.
    EXPECT_EQ(factory->CreateCommandItem(9, module, 2128, nullptr, 0, nullptr, nullptr, 2, 0, 0, &last), E_INVALIDARG);
    EXPECT_NE(LastError().find(L"without a menu path"), std::wstring::npos);
    EXPECT_EQ(factory->CreateCommand(0, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 2, 0, 0, 0, &last), E_INVALIDARG);
    EXPECT_NE(LastError().find(L"menu entry without a text"), std::wstring::npos);
    EXPECT_EQ(Menu(), L"") << "nothing filed";
    // The four cases and the two direct calls make six records.
    EXPECT_EQ(Calls().size(), std::size(cases) + 2) << "refused calls are recorded too";
    EXPECT_EQ(factory->CreateCommandItem(9, module, 2128, nullptr, 0, nullptr, nullptr, 2, 0, 0, nullptr), E_POINTER);
}

TEST_F(CommandItemFactoryTest, CommandsCarryOneReferenceAndRecordsEndWithTheHost)
{
    ASSERT_EQ(MenuItem(14, L"Cardivue|&Show Beat Markers", 2160), S_OK);
    ASSERT_EQ(commands.size(), 1u);
    auto* command = reinterpret_cast<IUnknown*>(commands.back());
    // The test now owns the command's single reference. Emptying the list keeps TearDown from
    // releasing a command whose count has already reached 0.
    commands.clear();
    EXPECT_EQ(command->AddRef(), 2u);
    EXPECT_EQ(command->Release(), 1u);
    EXPECT_EQ(command->Release(), 0u);

    // Given back before the host stops, and set to null so that TearDown skips it.
    factory->Release();
    factory = nullptr;
    StopHost();
    ASSERT_EQ(StartHost(), S_OK);
    // The host was restarted in between, so an empty list and an empty menu show that neither
    // survives from one run to the next.
    EXPECT_EQ(Calls().size(), 0u);
    EXPECT_EQ(Menu(), L"");
}

} // namespace
