// The module's message class objects: their texts and ids, the module's list, registration with the host's
// message factory, the creation of messages from automation arguments, and their automation texts written
// into the host's text sink.
#include "HostedFramework.h"
#include "MessageTestObjects.h"
#include "core/XKVT.h"
#include "host/framework/AutomationText.h"
#include "host/framework/IFrameworkHost.h"
#include "hostframework/HostServices.h"
#include "hostframework/MessageClassObject.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes over the string: copies it up to its first null character and frees it, so the caller must
// not use the BSTR afterwards. A null BSTR gives an empty string, and SysFreeString accepts null.
std::wstring TakeBstr(BSTR text)
{
    std::wstring value = text != nullptr ? std::wstring(text) : std::wstring();
    SysFreeString(text);
    return value;
}

TEST(MessageClassObjects, TextsAndIdsOfBothClassesInTheModuleList)
{
    const HostId document = RegistryIdFromFramework(ECGDocGUID);
    // 0 is the answer of RegistryIdFromFramework when the lookup fails; the expected ids below
    // would then be built from nothing.
    ASSERT_NE(document, 0u);
    struct Expected {
        std::wstring name;
        std::wstring description;
        HostId id;
    };
    // The order matters, because the loop walks the module's list in step with this vector. With a
    // registry id of 0x0034 the expected ids are 0x00340001 for Analyze and 0x00340000 for
    // ClearAnalysis.
    const std::vector<Expected> expected = {
        {L"ECG_Analyze", L"Analyze channel or selection", (document << 16) + 1},
        {L"ECG_ClearAnalysis", L"Clears analysis of channel or selection", (document << 16) + 0},
    };
    // The index outlives the loop: the assertion inside stops a list that is too long, and the
    // comparison after the loop catches one that is too short.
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
    // Three releases that no AddRef matches. The object is static, so surplus releases must
    // neither destroy it nor bring its count down to 0.
    for (int n = 0; n < 3; ++n)
        c.Release();
    EXPECT_GE(c.GetRefCount(), 1u);
    // A query after the surplus releases shows that the object still works. The pointer is held as
    // IUnknown, and the comparison converts the expected interface to the same base.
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
    // The host can find only classes that were registered, so the whole module list goes to the
    // factory first. Any success code is accepted.
    for (MsgIdMessageClassObjectRoot* c = FirstMessageClassObject(); c != nullptr; c = c->NextClassObject())
        EXPECT_TRUE(SUCCEEDED(factory->RegisterMessageClass(0, c)));
    IMsgIdMessageClassObject* found = nullptr;
    // The class calls itself ECG_Analyze; the lower-case spelling shows that the host's search
    // ignores case. The object found comes with a reference, which is released below.
    ASSERT_EQ(host->FindMessageClass(L"ecg_analyze", &found), S_OK);
    EXPECT_EQ(found, static_cast<IMsgIdMessageClassObject*>(&GetAnalyzeMessageClass()));
    found->Release();
}

// Records the creator's arguments; makes no message.
class RecordingCreator final : public IMessageCreator {
public:
    // The comma expression first clears the caller's pointer and then returns the error, as COM
    // asks of a failed query.
    STDMETHODIMP QueryInterface(REFIID, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    // The creator is a member of the test fixture and not a heap object, so its lifetime does not
    // depend on references and both counts are constant.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateMessage(HostId id, ULONG flags, HostId parameterId, LONG hasParameter, LONG reserved,
                               const HFWParameterBlock* params, IMessage** out) override
    {
        // 99 stands for a null parameter block, which keeps it apart from an empty block with a
        // count of 0. The expected calls below end in 0 and so require that a block is passed.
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
        // Lets a test compare the whole list of calls with one expected vector, in both content
        // and order.
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
};

// Runs the Analyze class with a creator that only records. The variants a test makes are kept in
// owned until TearDown, so they are freed even when an assertion ends the test early.
class CreateMessageFromAutomation : public ::testing::Test {
protected:
    // Packs the arguments as an automation caller would. The vector holds shallow copies, so
    // strings still belong to whoever made them and are not cleared here. There is one id slot, so
    // named may be 0 or 1.
    HRESULT Create(std::vector<VARIANT> args, UINT named = 0)
    {
        DISPID ids[1] = {7};
        DISPPARAMS arguments{args.data(), named != 0 ? ids : nullptr, static_cast<UINT>(args.size()), named};
        IMessage* message = nullptr;
        return analyze.CreateMessageWith(&creator, &arguments, &message);
    }
    // The variant returned holds a newly allocated string; pass it through Own so that it is
    // freed.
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
    // Stores the variant for TearDown and returns a shallow copy. Both refer to the same BSTR, so
    // the copy must not be cleared.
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
    // Each text would do as a single argument, so it is the number of arguments that is refused.
    EXPECT_EQ(Create({Own(Text(L"0x80000001")), Own(Text(L"0x80000002"))}), DISP_E_BADPARAMCOUNT);
    EXPECT_TRUE(creator.calls.empty());
}

TEST_F(CreateMessageFromAutomation, ArgumentTextBecomesTheParameterId)
{
    HostId analyzeId = 0;
    ASSERT_EQ(analyze.GetId(&analyzeId), S_OK);
    // Built on a registered GUID so that the registry can give a text for it. The text goes in as
    // the argument, and the same number must come back out as the parameter id.
    const HostId parameter = (RegistryIdFromFramework(ECGDocGUID) << 16) + 9;
    BSTR form = nullptr;
    ASSERT_EQ(GetIdRegistry()->GetIdText(0, parameter, &form), S_OK);
    const std::wstring text = TakeBstr(form);

    EXPECT_EQ(Create({}), S_OK);
    EXPECT_EQ(Create({Own(Text(text.c_str()))}), S_OK);
    // An id can also be written as a hexadecimal number; this one has its top bit set and must
    // arrive unchanged.
    EXPECT_EQ(Create({Own(Text(L"0x8001000D"))}), S_OK);
    using Call = RecordingCreator::Call;
    // The fields are id, flags, parameter id, has-parameter, reserved and word count. Without an
    // argument both parameter fields are 0; with one, has-parameter becomes 1 beside the parsed
    // id.
    EXPECT_EQ(creator.calls, (std::vector<Call>{{analyzeId, 0, 0, 0, 0, 0},
                                                {analyzeId, 0, parameter, 1, 0, 0},
                                                {analyzeId, 0, 0x8001000Du, 1, 0, 0}}));
}

TEST_F(CreateMessageFromAutomation, ArgumentWithoutAnIdTextIsRefused)
{
    VARIANT null;
    VariantInit(&null);
    // A VT_NULL variant holds nothing to free, so it is passed without Own.
    V_VT(&null) = VT_NULL;
    EXPECT_THROW(Create({null}), XKVT) << "VT_NULL has no text form";
    // Unlike VT_NULL, a number does have a text form, \"5\", so this fails one step later, when
    // the text is read as an id, and is reported by a result code and not by an exception.
    EXPECT_TRUE(FAILED(Create({Own(Number(5))}))) << "\"5\" names no id";
    EXPECT_TRUE(FAILED(Create({Own(Text(L"not an id"))})));
    EXPECT_TRUE(creator.calls.empty());
}

TEST(SplitParameterText, CutsIntoTypedTriples)
{
    using Item = MessageParameterItem;
    struct Case {
        const wchar_t* text;
        std::vector<Item> items;
    };
    // Each item is type, name, value and a number for the type: 2 for string, 3 for safearray, 4
    // for rect, 5 for bool and 0 for the other names here. Commas inside {{ }} do not split, so
    // {{1,2,3}} is one field and comes out as 1, 2, 3. In a name each semicolon becomes a comma,
    // so A;;B gives A,,B. In a value only a pair does, so x;;y;z gives x,y;z and v;;; gives v,;
    // with the third semicolon kept.
    const Case cases[] = {
        {L"", {}},
        {L"HFWId,ViewType,\"{AB}+3\"", {{L"HFWId", L"ViewType", L"\"{AB}+3\"", 0}}},
        {L"string,Title,Hello,bool,Shown,1", {{L"string", L"Title", L"Hello", 2}, {L"bool", L"Shown", L"1", 5}}},
        {L"safearray,Values,{{1,2,3}}", {{L"safearray", L"Values", L"1, 2, 3", 3}}},
        {L"rect,Area,{{0,0,10,20}},string,After,x",
         {{L"rect", L"Area", L"0, 0, 10, 20", 4}, {L"string", L"After", L"x", 2}}},
        {L"{{a,b}},n,v", {{L"a, b", L"n", L"v", 0}}},
        {L"string,,", {{L"string", L"", L"", 2}}},
        // Counts that are not a multiple of three give nothing at all.
        {L"string,Title", {}},
        {L"string,Title,A,bool", {}},
        {L"safearray,Values,{{1,2}},x", {}},
        // ";" in a name and ";;" in a value stand for ",".
        {L"string,A;B,x;;y;z", {{L"string", L"A,B", L"x,y;z", 2}}},
        {L"string,A;;B,v;;;", {{L"string", L"A,,B", L"v,;", 2}}},
        // Type names are matched exactly.
        {L"Bool,X,1,STRING,Y,2", {{L"Bool", L"X", L"1", 0}, {L"STRING", L"Y", L"2", 0}}},
    };
    for (const Case& c : cases) {
        // The text is printed through PrintToString so that a wide string is readable in the
        // failure trace.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(SplitParameterText(c.text), c.items);
    }
}

TEST(SplitParameterText, UnclosedGroupIsAnErrorNamingTheText)
{
    try {
        SplitParameterText(L"safearray,Values,{{1,2");
        ADD_FAILURE() << "no exception";
    } catch (const XKVT& e) {
        const std::wstring message = e.Message().c_str();
        // The message must quote the complete input, and the check after it wants the missing
        // closing braces named too.
        EXPECT_NE(message.find(L"safearray,Values,{{1,2"), std::wstring::npos) << testing::PrintToString(message);
        EXPECT_NE(message.find(L"}}"), std::wstring::npos);
    }
}

// A text sink of the host (Hfw.dll), made and read through its exports.
class HostTextSink {
public:
    // Only non-fatal checks are used, because gtest's fatal ones cannot return from a constructor.
    // The object can therefore exist without a sink, which is why the destructor and Read test for
    // null.
    explicit HostTextSink(const wchar_t* objectName)
    {
        const auto create = FrameworkExport<HfwCreateAutomationTextSinkProc>(HfwCreateAutomationTextSinkName);
        read_ = FrameworkExport<HfwAutomationSinkTextProc>(HfwAutomationSinkTextName);
        EXPECT_NE(create, nullptr);
        EXPECT_NE(read_, nullptr);
        if (create != nullptr) {
            EXPECT_EQ(create(objectName, &sink_), S_OK);
        }
    }
    // The object owns the one reference that its destructor releases; a copy would release it a
    // second time.
    HostTextSink(const HostTextSink&) = delete;
    HostTextSink& operator=(const HostTextSink&) = delete;
    ~HostTextSink()
    {
        if (sink_ != nullptr) {
            // A count of 0 here means that the code under test returned every reference it took,
            // so each test with a sink checks this without further code.
            EXPECT_EQ(sink_->Release(), 0u) << "the module keeps no reference to the sink";
        }
    }
    IAutomationTextSink* Get() const noexcept { return sink_; }
    std::wstring Text() const { return Read(true); }
    std::wstring Calls() const { return Read(false); }

private:
    // Asks the export for one of its two outputs and passes null for the other. The fallback text
    // matches no expectation, so an unreadable sink cannot pass for one that nothing was written
    // to.
    std::wstring Read(bool text) const
    {
        BSTR out = nullptr;
        if (read_ == nullptr || sink_ == nullptr ||
            FAILED(text ? read_(sink_, &out, nullptr) : read_(sink_, nullptr, &out)))
            return L"<unreadable>";
        return TakeBstr(out);
    }
    IAutomationTextSink* sink_ = nullptr;
    HfwAutomationSinkTextProc read_ = nullptr;
};

class AutomationTextOfMessages : public ::testing::Test {
protected:
    // A message of the Analyze class made by the host's creator, with view type viewType.
    IMessage* ViewTypeMessage(HostId viewType)
    {
        HostId id = 0;
        EXPECT_EQ(analyze.GetId(&id), S_OK);
        IMessage* message = nullptr;
        EXPECT_EQ(GetMessageCreator()->CreateMessage(id, HFW_MSG_HAS_VIEW_TYPE, viewType, 1, 0, nullptr, &message),
                  S_OK);
        if (IMessage* held = Hosted().messageCreator->TakeLastMessage())
            held->Release();
        return message;
    }

    MsgIdMessageClassObjectRoot& analyze = GetAnalyzeMessageClass();
};

TEST_F(AutomationTextOfMessages, StatementOfTheClassAndOfAMessageWithViewType)
{
    {
        HostTextSink sink(L"doc");
        // Without a message the statement describes the class alone and has empty parentheses. The
        // flags given here, 5, reappear in the sink's WriteText call as 0x00000005.
        EXPECT_EQ(analyze.WriteMessageText(0, nullptr, sink.Get(), 5), S_OK);
        EXPECT_EQ(sink.Calls(), L"BeginStatement \"doc\" \"ECG_Analyze\"\n"
                                L"WriteText 0x00000005 \"doc = ECG_Analyze()\\n\"\n");
    }
    {
        const HostId viewType = GetViewTypeId<TableViewGUID>();
        BSTR form = nullptr;
        ASSERT_EQ(GetIdRegistry()->GetIdText(0, viewType, &form), S_OK);
        const std::wstring viewText = TakeBstr(form);
        // Makes sure that the registry gave the GUID form of the id before that text is used to
        // build the expected statement.
        ASSERT_EQ(viewText.front(), L'{') << "a registry id: its text names the view's GUID";

        IMessage* message = ViewTypeMessage(viewType);
        ASSERT_NE(message, nullptr);
        HostTextSink sink(L"doc");
        EXPECT_EQ(analyze.WriteMessageText(0, message, sink.Get(), 0), S_OK);
        EXPECT_EQ(sink.Text(), L"doc = ECG_Analyze(ViewType:=\"" + viewText + L"\")\n");
        // The call log escapes quotes, so the backslashes show that the value was handed over with
        // its quotation marks already in it.
        EXPECT_NE(sink.Calls().find(L"AddParameter \"ViewType\" \"\\\"" + viewText + L"\\\"\" 0\n"), std::wstring::npos)
            << testing::PrintToString(sink.Calls());
        EXPECT_EQ(message->Release(), 0u);
    }
}

TEST_F(AutomationTextOfMessages, NothingIsWrittenWithoutNamesOrWithoutTheViewTypeTheFlagsPromise)
{
    {
        HostTextSink unnamed(L"");
        // With an empty object name the call still succeeds, but the sink must not be touched at
        // all.
        EXPECT_EQ(analyze.WriteMessageText(0, nullptr, unnamed.Get(), 0), S_OK);
        EXPECT_EQ(unnamed.Calls(), L"");
    }
    {
        HostTextSink sink(L"doc");
        // The flags announce a view type that this message object does not provide. The error has
        // to come before the first write, so the sink's log stays empty.
        TestMessage promises(0x00340002u, HFW_MSG_HAS_VIEW_TYPE);
        EXPECT_EQ(analyze.WriteMessageText(0, &promises, sink.Get(), 0), E_NOINTERFACE);
        EXPECT_EQ(sink.Calls(), L"");
        // The count starts and must end at 0, so references taken on the way to the error are
        // given back.
        EXPECT_EQ(promises.references, 0u);
    }
    {
        HostTextSink sink(L"doc");
        // The same message id without the flag: no view type is looked for, and the statement is
        // written without parameters.
        TestMessage plain(0x00340002u, 0);
        EXPECT_EQ(analyze.WriteMessageText(0, &plain, sink.Get(), 0), S_OK);
        EXPECT_EQ(sink.Text(), L"doc = ECG_Analyze()\n") << "no view type: no parameters";
    }
    EXPECT_EQ(analyze.WriteMessageText(0, nullptr, nullptr, 0), E_POINTER);
}

TEST_F(AutomationTextOfMessages, DefinitionIsTheStatementAndDescriptionHasNameAndDescription)
{
    HostTextSink sink(L"doc");
    // The statement is the same as the one WriteMessageText gives for a class without a message.
    // The last argument is passed on as the flags of WriteText, here 0x00000100.
    EXPECT_EQ(GetClearAnalysisMessageClass().WriteDefinition(3, sink.Get(), 0x100), S_OK);
    // Writes two lines, one for the name and one for the description. The last argument, 7, is
    // handed to each WriteLine.
    EXPECT_EQ(GetClearAnalysisMessageClass().Describe(0, sink.Get(), 7), S_OK);
    EXPECT_EQ(sink.Calls(), L"BeginStatement \"doc\" \"ECG_ClearAnalysis\"\n"
                            L"WriteText 0x00000100 \"doc = ECG_ClearAnalysis()\\n\"\n"
                            L"WriteLine 7 \"Name:        ECG_ClearAnalysis\"\n"
                            L"WriteLine 7 \"Description: Clears analysis of channel or selection\"\n");
    // Both start with the opposite of the expected answer, so a getter that returns S_OK without
    // writing its result is noticed.
    VARIANT_BOOL value7 = VARIANT_FALSE, value8 = VARIANT_TRUE;
    EXPECT_EQ(analyze.GetValue7(&value7), S_OK);
    EXPECT_EQ(analyze.GetValue8(&value8), S_OK);
    EXPECT_EQ(value7, VARIANT_TRUE);
    EXPECT_EQ(value8, VARIANT_FALSE);
}

TEST_F(AutomationTextOfMessages, ArrayAndRectangleParametersTakeTheBlockForm)
{
    struct Case {
        const wchar_t* parameters;
        ULONG flags;
        const wchar_t* text;
    };
    // Simple parameters stay inside the parentheses. One safearray or rect moves all of them to
    // assignment lines, including the string Title that follows Values.
    // AUTOMATION_TEXT_NO_BLOCK_LINES keeps that form but drops the Begin and End comment lines.
    const Case cases[] = {
        {L"string,Title,\"x\"", 0, L"doc = Shape(Title:=\"x\")\n"},
        {L"safearray,Values,{{1,2}},string,Title,\"x\"", 0,
         L"' Begin Shape\ndoc = Shape()\ndoc.Values = 1, 2\ndoc.Title = \"x\"\n' End Shape\n\n"},
        {L"rect,Area,{{0,0,4,3}}", AUTOMATION_TEXT_NO_BLOCK_LINES, L"doc = Shape()\ndoc.Area = 0, 0, 4, 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.parameters)));
        HostTextSink sink(L"doc");
        EXPECT_EQ(MsgIdMessageClassObjectRoot::WriteStatement(L"Shape", c.parameters, sink.Get(), c.flags), S_OK);
        EXPECT_EQ(sink.Text(), c.text);
    }

    HostTextSink sink(L"doc");
    EXPECT_EQ(MsgIdMessageClassObjectRoot::WriteStatement(L"Shape", L"rect,Area,{{1,2}}", sink.Get(), 0x4), S_OK);
    // The log shows the order of a block statement: the Begin line, BeginBlock, the parameters,
    // the statement text and the End line. Only the Begin line has an extra flag: 0x4 with
    // 0x20000000 added gives 0x20000004, while the later texts carry plain 0x4.
    EXPECT_EQ(sink.Calls(), L"WriteText 0x20000004 \"' Begin Shape\\n\"\n"
                            L"BeginBlock \"doc\" \"Shape\"\n"
                            L"AddParameter \"Area\" \"1, 2\" 4\n"
                            L"WriteText 0x00000004 \"doc = Shape()\\ndoc.Area = 1, 2\\n\"\n"
                            L"WriteText 0x00000004 \"' End Shape\\n\\n\"\n");
}

} // namespace
