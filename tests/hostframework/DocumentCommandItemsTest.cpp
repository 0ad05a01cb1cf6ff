// The command-item wrappers pass their arguments to the host's factory in the exact order and form the
// host expects.
#include "hostframework/CommandItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Counts its references for real and deletes itself at zero, so the test can tell from Release
// whether a wrapper kept or added a reference.
class FakeCommand final : public IHFWCommand {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because the member no longer exists after the delete.
        const ULONG n = --references;
        if (n == 0)
            delete this;
        return n;
    }
    // Starts at 1, the reference that the factory hands to its caller.
    ULONG references = 1;
};

// Records every call as "slot(arguments)": texts quoted, a missing text 0, numbers and handles in decimal.
class RecordingFactory final : public ICommandItemFactory {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives on the test's stack, so its count is constant and no Release may delete
    // it.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // These four hold their places in the vtable. With the three IUnknown methods at 0 to 2 and
    // these at 3 to 6, CreateCommand is slot 7 and CreateCommandItem slot 8, the numbers that
    // begin the recorded calls.
    STDMETHODIMP Reserved3() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved4() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved5() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved6() override { return E_NOTIMPL; }

    STDMETHODIMP CreateCommand(LONG_PTR v1, KVT::IKVTString* entryText, KVT::IKVTString* groupText, LONG_PTR v4,
                               LONG_PTR v5, LONG_PTR v6, KVT::IKVTString* groupIdText, LONG_PTR v8, LONG_PTR v9,
                               ULONG flags, LONG_PTR v11, LONG_PTR v12, LONG order, IHFWCommand** command) override
    {
        // All thirteen inputs are written in parameter order, so two swapped arguments change the
        // text even where they have the same type.
        call = L"7(" + Number(v1) + L", " + Text(entryText) + L", " + Text(groupText) + L", " + Number(v4) + L", " +
               Number(v5) + L", " + Number(v6) + L", " + Text(groupIdText) + L", " + Number(v8) + L", " +
               Number(v9) + L", " + Number(flags) + L", " + Number(v11) + L", " + Number(v12) + L", " +
               Number(order) + L")";
        return Make(command);
    }
    STDMETHODIMP CreateCommandItem(LONG number, HINSTANCE module, UINT stringBase, KVT::IKVTString* menuPath,
                                   UINT bitmapId, KVT::IKVTString* moduleName, KVT::IKVTString* text, ULONG flags,
                                   LONG_PTR v9, LONG_PTR v10, IHFWCommand** command) override
    {
        // The module handle is turned into an integer so that it prints in decimal, 4096 for the
        // Module constant below.
        call = L"8(" + Number(number) + L", " + Number(reinterpret_cast<LONG_PTR>(module)) + L", " +
               Number(stringBase) + L", " + Text(menuPath) + L", " + Number(bitmapId) + L", " + Text(moduleName) +
               L", " + Text(text) + L", " + Number(flags) + L", " + Number(v9) + L", " + Number(v10) + L")";
        return Make(command);
    }

    std::wstring call;
    FakeCommand* made = nullptr;

private:
    // A template keeps the argument's own type, so to_wstring picks the matching signed or
    // unsigned overload and no value is narrowed.
    template <class N>
    static std::wstring Number(N n)
    {
        return std::to_wstring(n);
    }
    // A missing text gives 0 and an empty one gives a pair of quotes, so the expected calls can
    // tell null from L"".
    static std::wstring Text(KVT::IKVTString* text)
    {
        return text == nullptr ? L"0" : L"\"" + std::wstring(text->GetWide()) + L"\"";
    }
    // The single reference goes to the caller. The pointer kept in made holds none and serves only
    // to check that the wrapper returned the same object.
    HRESULT Make(IHFWCommand** command)
    {
        *command = made = new FakeCommand;
        return S_OK;
    }
};

// A made-up handle is enough, because the factory only prints it.
const HINSTANCE Module = reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(4096));

// Each case names a wrapper call and the exact text the factory should record. The two menu
// entries show that the text's place depends on its form: "-" arrives as the third argument, while
// "Cardivue|-" arrives as the second.
TEST(DocumentCommandItemsTest, PassTheirArgumentsInTheHostsOrder)
{
    const struct {
        const char* what;
        std::function<IHFWCommand*(ICommandItemFactory*)> create;
        const wchar_t* call;
    } cases[] = {
        {"group", [](auto* f) { return CreateCommandGroup(f, L"Cardivue", L"CARDIVUE"); },
         L"7(0, 0, \"Cardivue\", 0, 0, 0, \"CARDIVUE\", 0, 0, 56, 0, 0, 10000)"},
        {"separator", [](auto* f) { return CreateMenuEntry(f, L"-"); },
         L"7(0, 0, \"-\", 0, 0, 0, 0, 0, 0, 2, 0, 0, 0)"},
        {"menu entry", [](auto* f) { return CreateMenuEntry(f, L"Cardivue|-"); },
         L"7(0, \"Cardivue|-\", 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0)"},
        {"command",
         [](auto* f) {
             return CreateCommandItem(f, 2, Module, 2016, L"Cardivue|&Settings...", 125, L"CARDIVUE", L"",
                                      CommandItemFlagsCommand);
         },
         L"8(2, 4096, 2016, \"Cardivue|&Settings...\", 125, \"CARDIVUE\", \"\", 10, 0, 0)"},
        {"pop-up command",
         [](auto* f) {
             // The pop-up flags print as 522, which is the 10 of an ordinary command plus 512.
             return CreateCommandItem(f, 22, Module, 2080, L"Cardivue|Analysis &Plots|", 130, L"CARDIVUE", L"",
                                      CommandItemFlagsPopup);
         },
         L"8(22, 4096, 2080, \"Cardivue|Analysis &Plots|\", 130, \"CARDIVUE\", \"\", 522, 0, 0)"},
        {"menu item", [](auto* f) { return CreateMenuItem(f, 23, Module, 2000, L"Cardivue^EXTENSION|"); },
         L"8(23, 4096, 2000, \"Cardivue^EXTENSION|\", 0, 0, 0, 2, 0, 0)"},
    };
    for (const auto& c : cases) {
        // A new factory for each case keeps a wrapper that makes no call from passing on the text
        // of the case before.
        RecordingFactory factory;
        IHFWCommand* command = c.create(&factory);
        EXPECT_EQ(factory.call, c.call) << c.what;
        // The caller gets the factory's reference.
        ASSERT_EQ(command, factory.made) << c.what;
        // Reaching 0 with one Release shows that the wrapper added no reference of its own; it
        // also frees the command.
        EXPECT_EQ(command->Release(), 0u) << c.what;
    }
}

// Every wrapper has to check the factory before using it and answer null, so callers must expect a
// null command.
TEST(DocumentCommandItemsTest, GiveNoCommandWithoutAFactory)
{
    EXPECT_EQ(CreateCommandGroup(nullptr, L"Cardivue", L"CARDIVUE"), nullptr);
    EXPECT_EQ(CreateMenuEntry(nullptr, L"-"), nullptr);
    EXPECT_EQ(CreateCommandItem(nullptr, 2, Module, 2016, L"Cardivue|&Settings...", 125, L"CARDIVUE", L"", 10),
              nullptr);
    EXPECT_EQ(CreateMenuItem(nullptr, 23, Module, 2000, L"Cardivue^EXTENSION|"), nullptr);
}

} // namespace
