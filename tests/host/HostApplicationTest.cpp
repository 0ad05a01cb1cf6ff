// The application object and the unit-test registry, as a module reaches them through COM.
#include "HostFixture.h"
#include "host/app/HostApplication.h"
#include "host/app/HostSettings.h"
#include "host/app/UnitTestRegistry.h"
#include "platform/hostsdk/HostApplication.h"
#include "platform/hostsdk/UnitTest.h"
#include "platform/win32/Window.h"

#include <deque>

namespace {

// Runs each test against a started host and talks to it from both sides: app is the COM interface
// a module sees, CurrentHostApplication() the host's own object behind it. What is set on one side
// is expected on the other.
class HostApplicationTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        // The class object registered for the CLSID is itself asked for IHostApplication, so no
        // class factory or new instance comes between. It can be found only once the host has
        // started.
        app = ClassObject<IHostApplication>(CLSID_HostApplication, IID_IHostApplication);
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when app may still be null. The reference goes
        // back before the host stops.
        if (app != nullptr)
            app->Release();
        HostFixture::TearDown();
    }

    IHostApplication* app = nullptr;
};

TEST_F(HostApplicationTest, AnswersWhatTheHostSets)
{
    LANGID language = 0;
    // Starts as the opposite of the expected answer, so the check shows that the call wrote the
    // value.
    VARIANT_BOOL notice = VARIANT_TRUE;
    ASSERT_EQ(app->GetUILanguage(&language), S_OK);
    EXPECT_EQ(language, 0x409);
    ASSERT_EQ(app->GetShowPreReleaseNotice(&notice), S_OK);
    EXPECT_EQ(notice, VARIANT_FALSE);

    HostApplication* host = CurrentHostApplication();
    ASSERT_NE(host, nullptr);
    host->SetUILanguage(0x411);
    host->SetShowPreReleaseNotice(true);
    ASSERT_EQ(app->GetUILanguage(&language), S_OK);
    EXPECT_EQ(language, 0x411);
    ASSERT_EQ(app->GetShowPreReleaseNotice(&notice), S_OK);
    EXPECT_EQ(notice, VARIANT_TRUE);

    // The language is the host's setting: written there by SetUILanguage, answered from there.
    EXPECT_EQ(host->Settings().GetNumber(HostSettings::UILanguageKey, 0), 0x411);
    // Writes past SetUILanguage, straight into the settings. The next answer follows, which a copy
    // of the language kept in the application object would not.
    host->Settings().SetNumber(HostSettings::UILanguageKey, 0x804);
    ASSERT_EQ(app->GetUILanguage(&language), S_OK);
    EXPECT_EQ(language, 0x804);
    host->SetUILanguage(0x409);
}

TEST_F(HostApplicationTest, MainWindowIsWhatTheHostSetsAndNoneWithout)
{
    HWND window = nullptr;
    EXPECT_EQ(app->GetMainWindow(&window), S_OK) << "the host's own main window";
    EXPECT_TRUE(IsWindow(window));

    // An invented handle: the setter takes it and the getter returns it as it is, without asking
    // whether such a window exists.
    HWND main = reinterpret_cast<HWND>(0x1234);
    CurrentHostApplication()->SetMainWindow(main);
    EXPECT_EQ(app->GetMainWindow(&window), S_OK);
    EXPECT_EQ(window, main);

    CurrentHostApplication()->SetMainWindow(nullptr);
    window = reinterpret_cast<HWND>(1);
    // S_FALSE counts as success for SUCCEEDED and FAILED, so a caller must compare with S_OK or
    // look at the handle. The handle is set to null, which the preset 1 makes visible.
    EXPECT_EQ(app->GetMainWindow(&window), S_FALSE);
    EXPECT_EQ(window, nullptr);
}

TEST_F(HostApplicationTest, HelpRequestsAreKeptInOrder)
{
    EXPECT_EQ(app->ShowHelp(L"ecg_chanfuncdlg", L"ECGHelp"), S_OK);
    EXPECT_EQ(app->ShowHelp(L"CardivueSettings", L"ECGHelp"), S_OK);
    const auto& requests = CurrentHostApplication()->HelpRequests();
    // An ASSERT, because the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].topic, L"ecg_chanfuncdlg");
    EXPECT_EQ(requests[1].topic, L"CardivueSettings");
    EXPECT_EQ(requests[1].book, L"ECGHelp");
}

TEST_F(HostApplicationTest, SettingsStoreGivesDefaultsUntilSet)
{
    IHostSettings* settings = nullptr;
    ASSERT_EQ(app->GetSettings(&settings), S_OK);
    ASSERT_NE(settings, nullptr);
    const wchar_t* key = L"kvt\\application\\visible";

    // Preset to the opposite of the default, so VARIANT_TRUE can only come from the call. Asking
    // for a key that was never set is no error: it answers S_OK and the caller's default.
    VARIANT_BOOL value = VARIANT_FALSE;
    EXPECT_EQ(settings->GetBool(key, VARIANT_TRUE, &value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    EXPECT_EQ(settings->SetBool(key, VARIANT_FALSE), S_OK);
    // The default passed is still VARIANT_TRUE, but the stored value now wins over it.
    EXPECT_EQ(settings->GetBool(key, VARIANT_TRUE, &value), S_OK);
    EXPECT_EQ(value, VARIANT_FALSE);
    // Keys are exact.
    EXPECT_EQ(settings->GetBool(L"kvt\\application", VARIANT_TRUE, &value), S_OK);
    EXPECT_EQ(value, VARIANT_TRUE);
    settings->Release();
}

TEST_F(HostApplicationTest, ThePrintServicePrintsOnTheDefaultPrinter)
{
    IHostPrintService* print = nullptr;
    ASSERT_EQ(app->GetPrintService(&print), S_OK);
    ASSERT_NE(print, nullptr);
    VARIANT_BOOL can = VARIANT_FALSE;
    EXPECT_EQ(print->CanPrint(&can), S_OK);
    EXPECT_EQ(can, VARIANT_TRUE) << "the profile names the PDF printer";
    // A null printout is refused with its own code, although a printer is there to print on.
    EXPECT_EQ(print->Print(nullptr, 1), E_POINTER);
    EXPECT_EQ(print->PrintPreview(nullptr), E_POINTER);
    print->Release();
}

TEST_F(HostApplicationTest, DisplaySettingsAreTheSameObject)
{
    IHostDisplaySettings* display = nullptr;
    ASSERT_EQ(app->QueryInterface(IID_IHostDisplaySettings, reinterpret_cast<void**>(&display)), S_OK);
    ASSERT_NE(display, nullptr);

    IUnknown* fromApp = nullptr;
    IUnknown* fromDisplay = nullptr;
    ASSERT_EQ(app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromApp)), S_OK);
    ASSERT_EQ(display->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromDisplay)), S_OK);
    // Two interfaces belong to one COM object exactly when their IUnknown pointers are equal, so
    // this comparison and not that of app and display proves it.
    EXPECT_EQ(fromApp, fromDisplay);
    IHostApplication* back = nullptr;
    ASSERT_EQ(display->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, app);

    // The host's colour table: 16 colours, numbers past it wrap round.
    COLORREF color = 1;
    EXPECT_EQ(display->GetColor(3, &color), S_OK);
    EXPECT_EQ(color, 0x00800080u);
    // 19 wraps to 19 - 16 = 3, so the answer is the colour of entry 3 again.
    EXPECT_EQ(display->GetColor(19, &color), S_OK);
    EXPECT_EQ(color, 0x00800080u);
    EXPECT_EQ(display->GetColor(-1, &color), E_INVALIDARG);
    // A refused number also clears the output, which still held the colour of the call before.
    EXPECT_EQ(color, 0u);
    // Each successful query added a reference, four in all. The fixture's own reference on app is
    // not among them and stays for TearDown.
    for (IUnknown* p : {static_cast<IUnknown*>(display), fromApp, fromDisplay, static_cast<IUnknown*>(back)})
        p->Release();
}

TEST_F(HostApplicationTest, NullOutsAreRefused)
{
    EXPECT_EQ(app->GetMainWindow(nullptr), E_POINTER);
    EXPECT_EQ(app->GetPrintService(nullptr), E_POINTER);
    EXPECT_EQ(app->GetUILanguage(nullptr), E_POINTER);
    EXPECT_EQ(app->GetSettings(nullptr), E_POINTER);
    EXPECT_EQ(app->GetShowPreReleaseNotice(nullptr), E_POINTER);
    // Preset to a pointer that is not null, so the check below shows that a refused query clears
    // its output, as COM demands.
    void* out = app;
    EXPECT_EQ(app->QueryInterface(IID_IClassRegistry, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

// A self-test object that only counts its references.
class FakeTest final : public IUnitTest {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counting starts at 0 with no reference for the creator, so count is exactly what the
    // registry holds. Release never deletes, because the deque owns the objects.
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override { return --count; }
    STDMETHODIMP GetCount(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Run(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetName(LONG, KVT::IKVTString**) override { return E_NOTIMPL; }
    STDMETHODIMP GetResult(VARIANT_BOOL*, KVT::IKVTString**) override { return E_NOTIMPL; }
    STDMETHODIMP RegisterTests() override { return E_NOTIMPL; }
    STDMETHODIMP GetOwner(KVT::IKVTString**) override { return E_NOTIMPL; }
    STDMETHODIMP GetNumber(LONG, double*) override { return E_NOTIMPL; }
    ULONG count = 0;
};

// Owns the self-test objects in the fixture, not in the test body, so they still exist when
// TearDown stops the host and the registry lets go of what it holds.
class UnitTestRegistryTest : public HostFixture {
protected:
    std::deque<FakeTest> tests; // outlive the shutdown in TearDown
};

TEST_F(UnitTestRegistryTest, KeepsRegisteredTestsUntilTheHostStops)
{
    IUnitTestRegistry* registry = ClassObject<IUnitTestRegistry>(CLSID_UnitTestRegistry, IID_IUnitTestRegistry);
    ASSERT_NE(registry, nullptr);
    FakeTest& first = tests.emplace_back();
    // Appending to a deque leaves references to its elements valid, so first survives this call; a
    // vector could move its elements and break both first and the pointers registered below.
    FakeTest& second = tests.emplace_back();
    EXPECT_EQ(registry->RegisterTest(&first), S_OK);
    EXPECT_EQ(registry->RegisterTest(&second), S_OK);
    EXPECT_EQ(registry->RegisterTest(nullptr), E_POINTER);
    // Gives back only the caller's reference; the host keeps the registry and the tests in it, as
    // the next lines show.
    registry->Release();

    const auto& kept = CurrentUnitTestRegistry()->Tests();
    // Two, not three: the refused null left no entry behind.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], &first);
    EXPECT_EQ(kept[1], &second);
    EXPECT_EQ(first.count, 1u);

    // Stopping the host releases the registry's references, so both counts fall from 1 to 0.
    // TearDown calls StopHost a second time, so it must also work on a host already stopped. The
    // list in kept is not read after this point.
    StopHost();
    EXPECT_EQ(first.count, 0u);
    EXPECT_EQ(second.count, 0u);
}

} // namespace
