// DllRegisterClassObjects as the host calls it on the loaded module, seen through what the host keeps.
#include "ModuleHost.h"

#include "host/app/HostStartup.h"
#include "host/app/UnitTestRegistry.h"
#include "host/framework/ClassRegistry.h"
#include "host/framework/HfwTestHooks.h"
#include "host/framework/IFrameworkHost.h"
#include "core/String.h"
#include "hostframework/HostId.h"
#include "platform/hostsdk/HostSdk.h"
#include "module/ModuleExport.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Calls the loaded module's registration export once, in the suite's set-up, and then checks the
// traces it leaves in the framework: the class count, the registration log, the unit-test registry
// and lookups through the framework's COM object. The count, the number of tests and the log
// length are taken before that call and kept in statics, so the tests compare against what was
// there earlier and not against fixed totals. Hooks of the framework are found by export name
// through FrameworkExport. A last test, outside the fixture, calls the module's DllMain directly.
template <class Proc>
Proc FrameworkExport(const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
}

// Callers hand the pointer over and do not release it afterwards. The returned wstring is a copy,
// made before s goes out of scope.
std::wstring Text(KVT::IKVTString* text)
{
    KVT::String s;
    s.Adopt(text);
    return s.c_str();
}

std::wstring NameOf(IMsgIdMessageClassObject* classObject)
{
    // A null name is read as empty text, because a wstring must not be built from a null pointer.
    // SysFreeString accepts null, so the free needs no check.
    BSTR name = nullptr;
    EXPECT_EQ(classObject->GetName(&name), S_OK);
    std::wstring text = name != nullptr ? name : L"";
    SysFreeString(name);
    return text;
}

// The framework's registration log, one entry per line.
std::vector<std::wstring> RegistrationLog()
{
    auto hook = FrameworkExport<HfwTestRegistrationLogProc>(HfwTestRegistrationLogName);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next condition leaves with an empty list.
    EXPECT_NE(hook, nullptr);
    std::vector<std::wstring> lines;
    BSTR text = nullptr;
    if (hook == nullptr || FAILED(hook(&text)) || text == nullptr)
        return lines;
    std::wstring all(text, SysStringLen(text));
    SysFreeString(text);
    // An entry counts once its newline is found: "a\nb\n" gives a and b, while text after the last
    // newline would be dropped.
    for (size_t start = 0, end; (end = all.find(L'\n', start)) != std::wstring::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

// Registers once for the whole program, as the host does.
class ModuleRegistrationTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves before the registration call, with result still at E_FAIL.
    static void SetUpTestSuite()
    {
        ASSERT_NE(LoadedModule(), nullptr);
        auto registrationCount = FrameworkExport<HfwTestRegistrationCountProc>(HfwTestRegistrationCountName);
        ASSERT_NE(registrationCount, nullptr);
        // The three snapshots have to be taken before registerClassObjects runs. Taken later, they
        // would already include the module's entries, and the differences the tests look for would
        // be zero.
        classObjectsBefore = registrationCount();
        testsBefore = CurrentUnitTestRegistry()->Tests().size();
        logBefore = RegistrationLog().size();
        auto registerClassObjects = reinterpret_cast<DllRegisterClassObjectsProc>(
            GetProcAddress(LoadedModule(), DllRegisterClassObjectsName));
        ASSERT_NE(registerClassObjects, nullptr);
        result = registerClassObjects();
    }

    static inline ULONG classObjectsBefore = 0;
    static inline size_t testsBefore = 0;
    static inline size_t logBefore = 0;
    // Starts as a failure, so a set-up that stopped early cannot pass for a registration that
    // answered S_OK.
    static inline HRESULT result = E_FAIL;
};

TEST_F(ModuleRegistrationTest, AnswersSOk)
{
    EXPECT_EQ(result, S_OK);
}

TEST_F(ModuleRegistrationTest, TheMessageFactoryKnowsBothMessageClassesByName)
{
    void* out = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IFrameworkHost, &out), S_OK);
    IFrameworkHost* host = static_cast<IFrameworkHost*>(out);
    for (const wchar_t* name : {L"ECG_Analyze", L"ECG_ClearAnalysis"}) {
        SCOPED_TRACE(testing::Message() << name);
        IMsgIdMessageClassObject* classObject = nullptr;
        ASSERT_EQ(host->FindMessageClass(name, &classObject), S_OK);
        ASSERT_NE(classObject, nullptr);
        // The name is asked back from the class object, so a lookup that succeeds with the wrong
        // class is noticed too.
        EXPECT_EQ(NameOf(classObject), name);
        classObject->Release();
    }
    host->Release();
}

TEST_F(ModuleRegistrationTest, TheUnitTestRegistryHoldsTheModulesSelfTest)
{
    const std::vector<IUnitTest*>& tests = CurrentUnitTestRegistry()->Tests();
    // Exactly one test more than before. The check also keeps back() from being called on an empty
    // vector.
    ASSERT_EQ(tests.size(), testsBefore + 1);
    IUnitTest* test = tests.back();

    // The host registers the tests before it counts and runs them.
    LONG count = -1;
    // The count starts at -1, so the 0 must have been written by GetCount. It becomes 1 only after
    // RegisterTests.
    ASSERT_EQ(test->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(test->RegisterTests(), S_OK);
    ASSERT_EQ(test->GetCount(&count), S_OK);
    ASSERT_EQ(count, 1);
    KVT::IKVTString* name = nullptr;
    ASSERT_EQ(test->GetName(0, &name), S_OK);
    EXPECT_EQ(Text(name), L"Cardivue_Document::TestCalculations");
    ASSERT_EQ(test->Run(0), S_OK);
    // Starts as the opposite of the expected outcome, so GetResult has to write it.
    VARIANT_BOOL passed = VARIANT_FALSE;
    KVT::IKVTString* message = nullptr;
    ASSERT_EQ(test->GetResult(&passed, &message), S_OK);
    EXPECT_EQ(passed, VARIANT_TRUE);
    EXPECT_EQ(Text(message), L"");
    KVT::IKVTString* owner = nullptr;
    ASSERT_EQ(test->GetOwner(&owner), S_OK);
    EXPECT_EQ(Text(owner), L"ecg-module@cardivue.invalid");
}

TEST_F(ModuleRegistrationTest, TheClassRegistryHoldsTheDocumentClassUnderItsTypeId)
{
    // The three static calculation class objects, the document class and the seven view classes.
    auto registrationCount = FrameworkExport<HfwTestRegistrationCountProc>(HfwTestRegistrationCountName);
    // 3 + 1 + 7 = 11, which leaves no room for the two message classes: they are logged and found
    // by name but do not enter this count.
    EXPECT_EQ(registrationCount(), classObjectsBefore + 11);

    void* out = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IIdRegistry, &out), S_OK);
    IIdRegistry* ids = static_cast<IIdRegistry*>(out);
    USHORT documentId = 0;
    ASSERT_EQ(ids->GetGuidId(ECGDocGUID, &documentId), S_OK);
    ids->Release();
    ASSERT_EQ(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IClassRegistry, &out), S_OK);
    IClassRegistry* registry = static_cast<IClassRegistry*>(out);
    IHFWClassObject* documentClass = nullptr;
    // The registry id forms the upper half of the key: an id of 0x0012 gives 0x00120000. The low
    // half stays 0 for the document class, where the view classes have 1.
    ASSERT_EQ(registry->GetObject(HostId{documentId} << 16, IID_IHFWClassObject,
                                  reinterpret_cast<void**>(&documentClass)), S_OK);
    registry->Release();
    BSTR name = nullptr;
    ASSERT_EQ(documentClass->GetName(&name), S_OK);
    EXPECT_STREQ(name, L"Cardivue Document");
    SysFreeString(name);
    documentClass->Release();
}

TEST_F(ModuleRegistrationTest, TheDocumentClassThenTheViewsThenTheMessageClassesThenTheSelfTestInThatOrder)
{
    void* out = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IIdRegistry, &out), S_OK);
    IIdRegistry* ids = static_cast<IIdRegistry*>(out);
    // The document class under (its registry id << 16), each view class under (its registry id << 16) + 1.
    const std::pair<const GUID*, unsigned> classes[] = {
        {&ECGDocGUID, 0},         {&ClassifierViewGUID, 1}, {&AveragingViewGUID, 1}, {&QTRRViewGUID, 1},
        {&QTViewGUID, 1},         {&RRViewGUID, 1},         {&WaterfallViewGUID, 1}, {&TableViewGUID, 1},
    };
    std::vector<std::wstring> expected;
    for (const auto& [guid, n] : classes) {
        USHORT id = 0;
        ASSERT_EQ(ids->GetGuidId(*guid, &id), S_OK);
        wchar_t entry[32];
        // A view with registry id 0x0012 and n = 1 gives "class 0x00120001", the spelling the log
        // is expected to use.
        std::swprintf(entry, 32, L"class 0x%08X", (static_cast<unsigned>(id) << 16) + n);
        expected.emplace_back(entry);
    }
    ids->Release();
    // The two message classes, and last the self-test that the host's unit-test registry received (named by
    // its owner).
    expected.insert(expected.end(),
                    {L"message ECG_Analyze", L"message ECG_ClearAnalysis", L"test ecg-module@cardivue.invalid"});

    const std::vector<std::wstring> all = RegistrationLog();
    // Has to hold before the iterator arithmetic below, which would otherwise start past the end
    // of the log. The size check on made does the same for the tail.
    ASSERT_GE(all.size(), logBefore);
    const std::vector<std::wstring> made(all.begin() + static_cast<std::ptrdiff_t>(logBefore), all.end());
    ASSERT_GE(made.size(), expected.size());
    // Compares the last 11 entries: 8 classes, 2 messages and 1 test. With 14 new entries, the
    // loop after it looks at the first 3, which must all be classes.
    const std::vector<std::wstring> tail(made.end() - static_cast<std::ptrdiff_t>(expected.size()), made.end());
    EXPECT_EQ(tail, expected);
    for (size_t i = 0; i + expected.size() < made.size(); ++i)
        EXPECT_EQ(made[i].rfind(L"class ", 0), 0u) << "static class objects come first: " << i;
}

TEST(ModuleEntryTest, AnswersTrueForEveryReasonWithoutThrowing)
{
    ASSERT_NE(LoadedModule(), nullptr);
    auto dllMain = reinterpret_cast<DllMainProc>(GetProcAddress(LoadedModule(), "DllMain"));
    ASSERT_NE(dllMain, nullptr);
    // 7 lies outside the four reasons Windows defines (0 to 3), so it stands for an unknown
    // reason.
    for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DWORD{7}})
        EXPECT_EQ(dllMain(LoadedModule(), reason, nullptr), TRUE) << reason;
}

} // namespace
