// Start-up and shutdown of the host: what is registered, in balance, and the framework's entry points.
#include "HostFixture.h"
#include "host/app/HostApplication.h"
#include "platform/hostsdk/HostSdk.h"
#include "platform/win32/Focus.h"
#include "platform/win32/WindowPos.h"

#include <stdexcept>

namespace {

// Starts and stops the host in this process and checks what that leaves visible: COM
// registrations, the OLE count, the main window and the loaded framework library. The start and
// stop tests take readings before StartHost and compare them after StopHost, so they need the host
// stopped when they begin. They share one list of registrations, which they walk with Fetch. The
// later tests use a fixture that already has the host up and call the framework library's exports
// directly, among them hooks that count id lookups or make the next one fail.
struct Registration {
    const char* name;
    CLSID clsid;
    IID iid;
};

// Six of the eight rows share one class id and differ only in the interface, so each row fetches
// the class object by its own interface id.
const Registration kRegistrations[] = {
    {"framework: id registry", CLSID_HFWFrameWork, IID_IIdRegistry},
    {"framework: class registry", CLSID_HFWFrameWork, IID_IClassRegistry},
    {"framework: subject registry", CLSID_HFWFrameWork, IID_ISubjectRegistry},
    {"framework: message dispatcher", CLSID_HFWFrameWork, IID_IMessageDispatcher},
    {"framework: object tracker", CLSID_HFWFrameWork, IID_IObjectTracker},
    {"framework: message factory", CLSID_HFWFrameWork, IID_IMessageFactory},
    {"application", CLSID_HostApplication, IID_IHostApplication},
    {"unit-test registry", CLSID_UnitTestRegistry, IID_IUnitTestRegistry},
};

// Gives back the reference it obtains and returns only the result code, so calling it does not
// disturb the framework's reference count, which the first test compares with exact numbers.
HRESULT Fetch(const Registration& r)
{
    void* out = nullptr;
    const HRESULT hr = CoGetClassObject(r.clsid, CLSCTX_ALL, nullptr, r.iid, &out);
    if (out != nullptr)
        static_cast<IUnknown*>(out)->Release();
    return hr;
}

TEST(HostStartup, RegistersEverythingAndTakesItAllBack)
{
    const ULONG ole = OleInitializeCount();
    // Without this check an S_OK after StartHost could come from a registration that was there
    // before.
    for (const Registration& r : kRegistrations)
        EXPECT_EQ(Fetch(r), REGDB_E_CLASSNOTREG) << r.name;

    ASSERT_EQ(StartHost(), S_OK);
    EXPECT_TRUE(IsHostStarted());
    EXPECT_EQ(OleInitializeCount(), ole + 1);
    EXPECT_NE(HostFrameworkModule(), nullptr);
    for (const Registration& r : kRegistrations)
        EXPECT_EQ(Fetch(r), S_OK) << r.name;
    auto references = FrameworkExport<HfwTestReferenceCountProc>(HfwTestReferenceCountName);
    ASSERT_NE(references, nullptr);
    // The six framework fetches just above have each been released, so one reference is left;
    // after StopHost the same counter has to read 0.
    EXPECT_EQ(references(), 1u) << "the host's registration only";

    StopHost();
    EXPECT_FALSE(IsHostStarted());
    EXPECT_EQ(OleInitializeCount(), ole);
    EXPECT_EQ(HostFrameworkModule(), nullptr);
    EXPECT_EQ(CurrentHostApplication(), nullptr);
    EXPECT_EQ(CurrentUnitTestRegistry(), nullptr);
    for (const Registration& r : kRegistrations)
        EXPECT_EQ(Fetch(r), REGDB_E_CLASSNOTREG) << r.name;
    EXPECT_EQ(references(), 0u);
}

// Headless, nobody sees the main window: it starts hidden, so that nothing paints it.
TEST(HostStartup, MakesAHiddenTopLevelMainWindowAndDestroysItOnStop)
{
    // A baseline instead of a fixed number, so windows that exist for other reasons do not matter;
    // only the difference of one is checked.
    const std::size_t windows = platform::LiveWindowCount();
    ASSERT_EQ(StartHost(), S_OK);
    HWND main = nullptr;
    ASSERT_EQ(CurrentHostApplication()->GetMainWindow(&main), S_OK);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "activating the main window would paint its caption";
    EXPECT_EQ(GetParent(main), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(main, GWL_STYLE) & WS_CHILD, 0);
    EXPECT_EQ(platform::LiveWindowCount(), windows + 1);

    StopHost();
    EXPECT_FALSE(IsWindow(main));
    EXPECT_EQ(platform::LiveWindowCount(), windows);
}

TEST(HostStartup, SecondStartDoesNothingMore)
{
    const ULONG ole = OleInitializeCount();
    ASSERT_EQ(StartHost(), S_OK);
    // S_FALSE is still a success code, so SUCCEEDED alone would not tell the second start from the
    // first. Starts are not counted: the OLE count stays at one above the baseline, and a single
    // StopHost below undoes both calls.
    EXPECT_EQ(StartHost(), S_FALSE);
    EXPECT_EQ(OleInitializeCount(), ole + 1);
    StopHost();
    EXPECT_EQ(OleInitializeCount(), ole);
    for (const Registration& r : kRegistrations)
        EXPECT_EQ(Fetch(r), REGDB_E_CLASSNOTREG) << r.name;
    StopHost(); // not running: nothing to undo
    EXPECT_EQ(OleInitializeCount(), ole);
}

TEST(HostStartup, FailedStartLeavesNothingBehind)
{
    const ULONG ole = OleInitializeCount();
    // Keeps the path up to and including its last slash, so "/a/b/Hfw.dll" gives "/a/b/". With no
    // slash, npos + 1 wraps to 0 and the folder is empty.
    const std::wstring folder = DefaultFrameworkPath().substr(0, DefaultFrameworkPath().find_last_of(L'/') + 1);
    struct Case {
        const char* name;
        std::wstring path;
        HRESULT expected;
    };
    // Each row has its own error code, which tells a file that does not load from one that loads
    // but lacks the export. The second row needs libplatform.so to be in the framework's folder.
    const Case cases[] = {
        {"no such library", folder + L"Missing.dll", HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
        {"library without the export", folder + L"libplatform.so", HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
        {"no path", L"", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
    };
    // The OLE baseline is taken once, before the loop, so something left behind by one failed
    // start also shows in the rows after it.
    for (const Case& c : cases) {
        EXPECT_EQ(StartHost(c.path), c.expected) << c.name;
        EXPECT_FALSE(IsHostStarted()) << c.name;
        EXPECT_EQ(OleInitializeCount(), ole) << c.name;
        for (const Registration& r : kRegistrations)
            EXPECT_EQ(Fetch(r), REGDB_E_CLASSNOTREG) << c.name << ": " << r.name;
    }
}

TEST(HostStartup, FrameworkLibrarySitsBesideTheExecutable)
{
    wchar_t exe[4096];
    const DWORD n = GetModuleFileNameW(nullptr, exe, 4096);
    ASSERT_GT(n, 0u);
    // GetModuleFileNameW returns the length without the terminator, so the string is built from
    // exactly n characters.
    const std::wstring path(exe, n);
    EXPECT_EQ(DefaultFrameworkPath(), path.substr(0, path.find_last_of(L'/') + 1) + L"Hfw.dll");
}

using DllGetClassObjectProc = HRESULT (*)(REFCLSID, REFIID, void**);

TEST_F(HostFixture, FrameworkEntryAnswersOnlyItsClass)
{
    auto entry = FrameworkExport<DllGetClassObjectProc>("DllGetClassObject");
    ASSERT_NE(entry, nullptr);
    // A non-null start value, so that the null check below proves that the entry point cleared the
    // pointer on failure.
    void* out = this;
    EXPECT_EQ(entry(CLSID_HostApplication, IID_IUnknown, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    out = this;
    EXPECT_EQ(entry(CLSID_HFWFrameWork, IID_IHostApplication, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(entry(CLSID_HFWFrameWork, IID_IUnknown, nullptr), E_POINTER);

    // One object answers every framework interface.
    IUnknown* identity = nullptr;
    ASSERT_EQ(entry(CLSID_HFWFrameWork, IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    for (const Registration& r : kRegistrations) {
        // The application and the unit-test registry have class ids of their own and are not part
        // of the framework object.
        if (r.clsid != CLSID_HFWFrameWork)
            continue;
        IUnknown* part = nullptr;
        ASSERT_EQ(identity->QueryInterface(r.iid, reinterpret_cast<void**>(&part)), S_OK) << r.name;
        // COM promises a stable pointer only for IUnknown. The part pointers may differ from one
        // another, so each is asked for IUnknown again before it is compared.
        IUnknown* back = nullptr;
        ASSERT_EQ(part->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK) << r.name;
        EXPECT_EQ(back, identity) << r.name;
        back->Release();
        part->Release();
    }
    identity->Release();
}

// The test exports that clients of the id registry use.
class IdLookupHooks : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
        ASSERT_NE(ids, nullptr);
        count = FrameworkExport<HfwTestGetIdCallCountProc>(HfwTestGetIdCallCountName);
        reset = FrameworkExport<HfwTestResetIdCallCountsProc>(HfwTestResetIdCallCountsName);
        fail = FrameworkExport<HfwTestFailNextGetIdProc>(HfwTestFailNextGetIdName);
        raise = FrameworkExport<HfwTestThrowNextGetIdProc>(HfwTestThrowNextGetIdName);
        ASSERT_TRUE(count && reset && fail && raise);
        // Clears counts left by lookups made before the test body, so that the tests can expect
        // exact numbers.
        reset();
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp skips the test body but not TearDown, so ids can still be null
        // here.
        if (ids != nullptr)
            ids->Release();
        HostFixture::TearDown();
    }

    IIdRegistry* ids = nullptr;
    HfwTestGetIdCallCountProc count = nullptr;
    HfwTestResetIdCallCountsProc reset = nullptr;
    HfwTestFailNextGetIdProc fail = nullptr;
    HfwTestThrowNextGetIdProc raise = nullptr;
};

constexpr GUID kCounted = "{659C39BA-EB97-4486-842E-10E185D5C17A}"_guid;
constexpr GUID kOther = "{9F2C8C9A-7CCB-4944-BA9D-564B55FAD749}"_guid;

TEST_F(IdLookupHooks, CountsEveryLookupPerGuid)
{
    USHORT id = 0;
    ids->GetGuidId(kCounted, &id);
    ids->GetGuidId(kCounted, &id);
    ids->GetGuidId(kOther, &id);
    // Two lookups of one GUID and one of the other; a null GUID asks for the total, 2 + 1 = 3.
    EXPECT_EQ(count(&kCounted), 2u);
    EXPECT_EQ(count(&kOther), 1u);
    EXPECT_EQ(count(nullptr), 3u);
    // Text lookups are not GUID lookups.
    HostId textId = 0;
    ids->GetTextId(0, L"0x80000007", &textId);
    EXPECT_EQ(count(nullptr), 3u);
    reset();
    EXPECT_EQ(count(&kCounted), 0u);
    EXPECT_EQ(count(nullptr), 0u);
}

TEST_F(IdLookupHooks, InjectedFaultsHitOnlyTheNextLookup)
{
    USHORT good = 0;
    ASSERT_EQ(ids->GetGuidId(kCounted, &good), S_OK);

    fail(E_ACCESSDENIED);
    // Neither 0 nor likely to be the real id, so the 0 read below shows that the failing lookup
    // overwrote it.
    USHORT id = 99;
    EXPECT_EQ(ids->GetGuidId(kCounted, &id), E_ACCESSDENIED);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ids->GetGuidId(kCounted, &id), S_OK);
    EXPECT_EQ(id, good);

    raise();
    EXPECT_THROW(ids->GetGuidId(kCounted, &id), std::runtime_error);
    EXPECT_EQ(ids->GetGuidId(kCounted, &id), S_OK);
    EXPECT_EQ(id, good);
    // Failed lookups count too: one plain, one refused, one good, one that threw and one good
    // again make 5.
    EXPECT_EQ(count(&kCounted), 5u);
}

} // namespace
