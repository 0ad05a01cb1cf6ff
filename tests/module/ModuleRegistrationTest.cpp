// DllRegisterClassObjects as the host calls it on the loaded module, seen through what the host keeps.
#include "ModuleHost.h"

#include "host/app/HostStartup.h"
#include "host/app/UnitTestRegistry.h"
#include "host/framework/HfwTestHooks.h"
#include "host/framework/IFrameworkHost.h"
#include "core/String.h"
#include "hostframework/HostId.h"
#include "platform/hostsdk/HostSdk.h"
#include "module/ModuleExport.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

template <class Proc>
Proc FrameworkExport(const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
}

std::wstring Text(KVT::IKVTString* text)
{
    KVT::String s;
    s.Adopt(text);
    return s.c_str();
}

std::wstring NameOf(IMsgIdMessageClassObject* classObject)
{
    BSTR name = nullptr;
    EXPECT_EQ(classObject->GetName(&name), S_OK);
    std::wstring text = name != nullptr ? name : L"";
    SysFreeString(name);
    return text;
}

// Registers once for the whole program, as the host does.
class ModuleRegistrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(LoadedModule(), nullptr);
        auto registrationCount = FrameworkExport<HfwTestRegistrationCountProc>(HfwTestRegistrationCountName);
        ASSERT_NE(registrationCount, nullptr);
        classObjectsBefore = registrationCount();
        testsBefore = CurrentUnitTestRegistry()->Tests().size();
        auto registerClassObjects = reinterpret_cast<DllRegisterClassObjectsProc>(
            GetProcAddress(LoadedModule(), DllRegisterClassObjectsName));
        ASSERT_NE(registerClassObjects, nullptr);
        result = registerClassObjects();
    }

    static inline ULONG classObjectsBefore = 0;
    static inline size_t testsBefore = 0;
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
        EXPECT_EQ(NameOf(classObject), name);
        classObject->Release();
    }
    host->Release();
}

TEST_F(ModuleRegistrationTest, TheUnitTestRegistryHoldsTheModulesSelfTest)
{
    const std::vector<IUnitTest*>& tests = CurrentUnitTestRegistry()->Tests();
    ASSERT_EQ(tests.size(), testsBefore + 1);
    IUnitTest* test = tests.back();

    // The host registers the tests before it counts and runs them.
    LONG count = -1;
    ASSERT_EQ(test->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(test->RegisterTests(), S_OK);
    ASSERT_EQ(test->GetCount(&count), S_OK);
    ASSERT_EQ(count, 1);
    KVT::IKVTString* name = nullptr;
    ASSERT_EQ(test->GetName(0, &name), S_OK);
    EXPECT_EQ(Text(name), L"Cardivue_Document::TestCalculations");
    ASSERT_EQ(test->Run(0), S_OK);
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
    // Only the document class exists so far: no static class objects and no views.
    auto registrationCount = FrameworkExport<HfwTestRegistrationCountProc>(HfwTestRegistrationCountName);
    EXPECT_EQ(registrationCount(), classObjectsBefore + 1);

    void* out = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IIdRegistry, &out), S_OK);
    IIdRegistry* ids = static_cast<IIdRegistry*>(out);
    USHORT documentId = 0;
    ASSERT_EQ(ids->GetGuidId(ECGDocGUID, &documentId), S_OK);
    ids->Release();
    ASSERT_EQ(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IClassRegistry, &out), S_OK);
    IClassRegistry* registry = static_cast<IClassRegistry*>(out);
    IHFWClassObject* documentClass = nullptr;
    ASSERT_EQ(registry->GetObject(HostId{documentId} << 16, IID_IHFWClassObject,
                                  reinterpret_cast<void**>(&documentClass)), S_OK);
    registry->Release();
    BSTR name = nullptr;
    ASSERT_EQ(documentClass->GetName(&name), S_OK);
    EXPECT_STREQ(name, L"Cardivue Document");
    SysFreeString(name);
    documentClass->Release();
}

TEST(ModuleEntryTest, AnswersTrueForEveryReasonWithoutThrowing)
{
    ASSERT_NE(LoadedModule(), nullptr);
    auto dllMain = reinterpret_cast<DllMainProc>(GetProcAddress(LoadedModule(), "DllMain"));
    ASSERT_NE(dllMain, nullptr);
    for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DWORD{7}})
        EXPECT_EQ(dllMain(LoadedModule(), reason, nullptr), TRUE) << reason;
}

} // namespace
