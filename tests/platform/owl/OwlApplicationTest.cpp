/*
 * Checks that a module keeps the name and instance it is given, and that an application, itself a
 * module, is the process-wide application object while it lives. The tests share that object, so
 * the fixture requires it to be null before and after each one. An application must therefore end
 * inside its test, by leaving scope or by a reset. Language and main window handle are set on the
 * application and read back through the process object.
 */
#include "platform/owl/Application.h"
#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

HINSTANCE FakeInstance(uintptr_t n) { return reinterpret_cast<HINSTANCE>(n); }

class OwlApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(nullptr, owl::GetApplicationObject()); }
    void TearDown() override { EXPECT_EQ(nullptr, owl::GetApplicationObject()); }
};

TEST_F(OwlApplicationTest, ModuleKeepsNameAndInstance)
{
    owl::TModule module(L"Cardivue", FakeInstance(0x10000));
    EXPECT_EQ(FakeInstance(0x10000), module.GetHandle());
    EXPECT_EQ(FakeInstance(0x10000), module.GetInstance());
    EXPECT_EQ(FakeInstance(0x10000), static_cast<HINSTANCE>(module));
    EXPECT_EQ(std::wstring(L"Cardivue"), module.GetName());

    owl::TModule unnamed(nullptr, nullptr);
    EXPECT_EQ(std::wstring(L""), unnamed.GetName());
    unnamed.SetName(L"Renamed");
    EXPECT_EQ(std::wstring(L"Renamed"), unnamed.GetName());
}

TEST_F(OwlApplicationTest, ApplicationIsTheProcessObjectForItsLifetime)
{
    {
        owl::TApplication app(L"Wavemill", FakeInstance(0x20000));
        EXPECT_EQ(&app, owl::GetApplicationObject());
        EXPECT_EQ(std::wstring(L"Wavemill"), app.GetName());
        EXPECT_EQ(FakeInstance(0x20000), app.GetHandle());
        EXPECT_EQ(nullptr, app.GetMainWindowHandle());
    }
    EXPECT_EQ(nullptr, owl::GetApplicationObject());
}

TEST_F(OwlApplicationTest, DeletingThroughTheModuleBaseClearsTheProcessObject)
{
    // Deleting through the base pointer reaches TApplication's cleanup only if TModule's
    // destructor is virtual.
    std::unique_ptr<owl::TModule> module = std::make_unique<owl::TApplication>(L"Host");
    EXPECT_EQ(module.get(), static_cast<owl::TModule*>(owl::GetApplicationObject()));
    module.reset();
    EXPECT_EQ(nullptr, owl::GetApplicationObject());
}

TEST_F(OwlApplicationTest, LaterApplicationTakesOverAndEarlierOneLeavesItAlone)
{
    auto first = std::make_unique<owl::TApplication>(L"first");
    auto second = std::make_unique<owl::TApplication>(L"second");
    EXPECT_EQ(second.get(), owl::GetApplicationObject());
    // The earlier application is no longer the process object, so its end must not clear the
    // pointer to the second.
    first.reset();
    EXPECT_EQ(second.get(), owl::GetApplicationObject());
    second.reset();
    EXPECT_EQ(nullptr, owl::GetApplicationObject());
}

TEST_F(OwlApplicationTest, LanguageStartsAsTheUserInterfaceLanguage)
{
    {
        owl::TApplication app;
        EXPECT_EQ(GetUserDefaultUILanguage(), app.GetLangId());
        app.SetLangId(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH));
        // MAKELANGID puts the sublanguage above the ten primary bits: (1 << 10) | 0x0C = 0x040C.
        EXPECT_EQ(0x040C, owl::GetApplicationObject()->GetLangId());
    }

    const LANGID previous = platform::SetUserDefaultUILanguage(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
    {
        owl::TApplication app;
        EXPECT_EQ(0x0407, app.GetLangId());
    }
    // The setting outlives the test, so it goes back for those that follow.
    platform::SetUserDefaultUILanguage(previous);
}

TEST_F(OwlApplicationTest, MainWindowHandleIsKept)
{
    owl::TApplication app;
    const HWND window = reinterpret_cast<HWND>(uintptr_t{0x4242});
    app.SetMainWindowHandle(window);
    EXPECT_EQ(window, owl::GetApplicationObject()->GetMainWindowHandle());
}

} // namespace
