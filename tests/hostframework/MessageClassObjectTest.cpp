// The module's message class objects: their texts and ids, the module's list, registration with the host's
// message factory and the creation of messages from automation arguments.
#include "HostedFramework.h"
#include "core/XKVT.h"
#include "host/framework/IFrameworkHost.h"
#include "hostframework/HostServices.h"
#include "hostframework/MessageClassObject.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring TakeBstr(BSTR text)
{
    std::wstring value = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return value;
}

TEST(MessageClassObjects, TextsAndIdsOfBothClassesInTheModuleList)
{
    const HostId document = RegistryIdFromFramework(ECGDocGUID);
    ASSERT_NE(document, 0u);
    struct Expected {
        std::wstring name;
        std::wstring description;
        HostId id;
    };
    const std::vector<Expected> expected = {
        {L"ECG_Analyze", L"Analyze channel or selection", (document << 16) + 1},
        {L"ECG_ClearAnalysis", L"Clears analysis of channel or selection", (document << 16) + 0},
    };
    size_t i = 0;
    for (MsgIdMessageClassObjectRoot* c = FirstMessageClassObject(); c != nullptr; c = c->NextClassObject(), ++i) {
        ASSERT_LT(i, expected.size());
        SCOPED_TRACE(i);
        HostId id = 0;
        BSTR name = nullptr, group = nullptr;
        KVT::IKVTString* description = nullptr;
        ASSERT_EQ(c->GetId(&id), S_OK);
        ASSERT_EQ(c->GetName(&name), S_OK);
        ASSERT_EQ(c->GetGroup(&group), S_OK);
        ASSERT_EQ(c->GetDescription(&description), S_OK);
        EXPECT_EQ(id, expected[i].id);
        EXPECT_EQ(TakeBstr(name), expected[i].name);
        EXPECT_EQ(TakeBstr(group), L"Cardivue");
        KVT::String text;
        text.Adopt(description);
        EXPECT_EQ(std::wstring(text.c_str()), expected[i].description);
    }
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(&GetAnalyzeMessageClass(), FirstMessageClassObject());
}

TEST(MessageClassObjects, StaticObjectCountsButNeverDies)
{
    MsgIdMessageClassObjectRoot& c = GetClearAnalysisMessageClass();
    const ULONG before = c.GetRefCount();
    EXPECT_EQ(c.AddRef(), before + 1);
    EXPECT_EQ(c.Release(), before);
    for (int n = 0; n < 3; ++n)
        c.Release();
    EXPECT_GE(c.GetRefCount(), 1u);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(c.QueryInterface(IID_IMsgIdMessageClassObject, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IMsgIdMessageClassObject*>(&c));
    unknown->Release();
}

TEST(MessageClassObjects, HostAutomationFindsThemByNameAfterRegistration)
{
    IMessageFactory* factory = COMClassObjectAccessor<IMessageFactory, CLSID_HFWFrameWork>::Get();
    IFrameworkHost* host = FrameworkInterface<IFrameworkHost>(IID_IFrameworkHost);
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(host, nullptr);
    for (MsgIdMessageClassObjectRoot* c = FirstMessageClassObject(); c != nullptr; c = c->NextClassObject())
        EXPECT_TRUE(SUCCEEDED(factory->RegisterMessageClass(0, c)));
    IMsgIdMessageClassObject* found = nullptr;
    ASSERT_EQ(host->FindMessageClass(L"ecg_analyze", &found), S_OK);
    EXPECT_EQ(found, static_cast<IMsgIdMessageClassObject*>(&GetAnalyzeMessageClass()));
    found->Release();
}

// Records the creator's arguments; makes no message.
class RecordingCreator final : public IMessageCreator {
public:
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateMessage(HostId id, ULONG flags, HostId parameterId, LONG hasParameter, LONG reserved,
                               const HFWParameterBlock* params, IMessage** out) override
    {
        calls.push_back({id, flags, parameterId, hasParameter, reserved, params != nullptr ? params->count : 99});
        *out = nullptr;
        return S_OK;
    }
    struct Call {
        HostId id;
        ULONG flags;
        HostId parameterId;
        LONG hasParameter, reserved;
        ULONG words;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

class CreateMessageFromAutomation : public ::testing::Test {
protected:
    HRESULT Create(std::vector<VARIANT> args, UINT named = 0)
    {
        AutomationArguments arguments;
        arguments.args = args.data();
        arguments.argCount = static_cast<UINT>(args.size());
        LONG ids[1] = {7};
        arguments.namedArgIds = named != 0 ? ids : nullptr;
        arguments.namedArgCount = named;
        IMessage* message = nullptr;
        return analyze.CreateMessageWith(&creator, &arguments, &message);
    }
    static VARIANT Text(const wchar_t* text)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = SysAllocString(text);
        return v;
    }
    static VARIANT Number(LONG n)
    {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = VT_I4;
        V_I4(&v) = n;
        return v;
    }
    void TearDown() override
    {
        for (VARIANT& v : owned)
            VariantClear(&v);
    }
    VARIANT Own(VARIANT v) { return owned.push_back(v), v; }

    MsgIdMessageClassObjectRoot& analyze = GetAnalyzeMessageClass();
    RecordingCreator creator;
    std::vector<VARIANT> owned;
};

TEST_F(CreateMessageFromAutomation, BadArgumentCountsCreateNothing)
{
    IMessage* message = nullptr;
    EXPECT_EQ(analyze.CreateMessageWith(&creator, nullptr, &message), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Create({Own(Number(1))}, 1), DISP_E_BADPARAMCOUNT) << "a named argument";
    EXPECT_EQ(Create({Own(Text(L"0x80000001")), Own(Text(L"0x80000002"))}), DISP_E_BADPARAMCOUNT);
    EXPECT_TRUE(creator.calls.empty());
}

TEST_F(CreateMessageFromAutomation, ArgumentTextBecomesTheParameterId)
{
    HostId analyzeId = 0;
    ASSERT_EQ(analyze.GetId(&analyzeId), S_OK);
    const HostId parameter = (RegistryIdFromFramework(ECGDocGUID) << 16) + 9;
    BSTR form = nullptr;
    ASSERT_EQ(GetIdRegistry()->GetIdText(0, parameter, &form), S_OK);
    const std::wstring text = TakeBstr(form);

    EXPECT_EQ(Create({}), S_OK);
    EXPECT_EQ(Create({Own(Text(text.c_str()))}), S_OK);
    EXPECT_EQ(Create({Own(Text(L"0x8001000D"))}), S_OK);
    using Call = RecordingCreator::Call;
    EXPECT_EQ(creator.calls, (std::vector<Call>{{analyzeId, 0, 0, 0, 0, 0},
                                                {analyzeId, 0, parameter, 1, 0, 0},
                                                {analyzeId, 0, 0x8001000Du, 1, 0, 0}}));
}

TEST_F(CreateMessageFromAutomation, ArgumentWithoutAnIdTextIsRefused)
{
    VARIANT null;
    VariantInit(&null);
    V_VT(&null) = VT_NULL;
    EXPECT_THROW(Create({null}), XKVT) << "VT_NULL has no text form";
    EXPECT_TRUE(FAILED(Create({Own(Number(5))}))) << "\"5\" names no id";
    EXPECT_TRUE(FAILED(Create({Own(Text(L"not an id"))})));
    EXPECT_TRUE(creator.calls.empty());
}

} // namespace
