/*
 * Implements the message classes that automation creates by name, and the text that describes
 * their messages. Each static object links itself into a list at construction, but its id is
 * computed only when first asked for. CreateMessage turns an optional argument into a host id and
 * passes it to the message creator. In the other direction, ParameterText renders a message's view
 * type as comma-separated text, SplitParameterText cuts that into items, and WriteStatement feeds
 * the items to the sink's statement builder and writes the result.
 */
#include "hostframework/MessageClassObject.h"

#include "core/COMPtr.h"
#include "core/XKVT.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <boost/algorithm/string/replace.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Constant-initialised, so it is valid before any static object links itself in.
constinit MsgIdMessageClassObjectRoot* firstClassObject = nullptr;

// One fixed locale, so that an argument converts to the same text whatever the user's regional
// settings are.
constexpr LCID AutomationLocale = 1033;

// A copy of a variant that is cleared on every path.
class VariantHolder {
public:
    // VariantCopy and VariantChangeTypeEx clear their destination before writing to it, so the
    // value must be initialised first.
    VariantHolder() { VariantInit(&value); }
    // A bitwise copy would clear the same string twice.
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    ~VariantHolder() { VariantClear(&value); }
    VARIANT value;
};

// An empty text becomes a null BSTR, which automation treats as equal to an empty string. The
// caller frees the result.
BSTR NewBstr(const KVT::String& text) { return text.IsEmpty() ? nullptr : SysAllocString(text.c_str()); }

// Frees a BSTR that the code was handed, on every path.
class BstrHolder {
public:
    explicit BstrHolder(BSTR text) noexcept : text_(text) {}
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;
    ~BstrHolder() { SysFreeString(text_); }

private:
    BSTR text_;
};

// The length comes from the BSTR itself, so characters after an embedded null are kept; a null
// BSTR gives an empty string.
std::wstring BstrText(BSTR text) { return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring(); }

std::wstring ReplaceAll(std::wstring_view text, const wchar_t* from, const wchar_t* to)
{
    return boost::algorithm::replace_all_copy(std::wstring(text), from, to);
}

constexpr LONG ParameterTypeString = 2;
constexpr LONG ParameterTypeArray = 3;
constexpr LONG ParameterTypeRect = 4;
constexpr LONG ParameterTypeBool = 5;

} // namespace

MsgIdMessageClassObjectRootImpl::MsgIdMessageClassObjectRootImpl(HostId (*idGetter)(), const wchar_t* name,
                                                                 const wchar_t* group, const wchar_t* description)
    : idGetter_(idGetter), name_(name), group_(group), description_(description)
{
}

// An id of 0 means not computed yet. If the getter throws, id_ stays 0 and the next call tries
// again.
HostId MsgIdMessageClassObjectRootImpl::MessageId()
{
    if (id_ == 0)
        id_ = idGetter_();
    return id_;
}

MsgIdMessageClassObjectRoot::MsgIdMessageClassObjectRoot(HostId (*idGetter)(), const wchar_t* name,
                                                         const wchar_t* group, const wchar_t* description)
    : MsgIdMessageClassObjectRootImpl(idGetter, name, group, description), KVT::CComObjectRoot(1),
      next_(firstClassObject)
{
    // Each new object goes to the front, with next_ already holding the former head.
    firstClassObject = this;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IMsgIdMessageClassObject) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<IMsgIdMessageClassObject*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) MsgIdMessageClassObjectRoot::AddRef() { return AddRefCount(); }

// The object itself holds the count's first reference, so the count never reaches 0 and nothing deletes.
STDMETHODIMP_(ULONG) MsgIdMessageClassObjectRoot::Release() { return GetRefCount() > 1 ? ReleaseCount() : 1; }

STDMETHODIMP MsgIdMessageClassObjectRoot::GetId(HostId* id)
{
    if (id == nullptr)
        return E_POINTER;
    *id = MessageId();
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = NewBstr(Name());
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::GetGroup(BSTR* group)
{
    if (group == nullptr)
        return E_POINTER;
    *group = NewBstr(Group());
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::GetDescription(KVT::IKVTString** description)
{
    if (description == nullptr)
        return E_POINTER;
    *description = Description().NewReference();
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::GetValue7(VARIANT_BOOL* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::GetValue8(VARIANT_BOOL* value)
{
    if (value == nullptr)
        return E_POINTER;
    *value = VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::CreateMessage(LONG_PTR, DISPPARAMS* arguments, IMessage** message)
{
    return CreateMessageWith(GetMessageCreator(), arguments, message);
}

// The arguments are checked and resolved before the creator is tested, so a wrong argument count
// is reported as such even when there is no creator.
HRESULT MsgIdMessageClassObjectRoot::CreateMessageWith(IMessageCreator* creator, const DISPPARAMS* arguments,
                                                       IMessage** message)
{
    if (message == nullptr)
        return E_POINTER;
    *message = nullptr;
    // The output is already null at this point, so each failure from here on leaves the caller
    // with a null message.
    if (arguments == nullptr || arguments->cNamedArgs != 0 || arguments->cArgs > 1)
        return DISP_E_BADPARAMCOUNT;
    if (arguments->cArgs == 1 && arguments->rgvarg == nullptr)
        return E_POINTER;

    HostId parameterId = 0;
    const bool hasParameter = arguments->cArgs == 1;
    if (hasParameter) {
        VariantHolder text;
        // A string is copied as it is; another type goes through a conversion, so an integer 42
        // becomes the text "42". Both forms give a copy that the holder clears, and the caller's
        // argument is left untouched.
        if (V_VT(&arguments->rgvarg[0]) == VT_BSTR) {
            if (const HRESULT hr = VariantCopy(&text.value, &arguments->rgvarg[0]); FAILED(hr))
                throw XKVT(hr);
        } else if (const HRESULT hr =
                       VariantChangeTypeEx(&text.value, &arguments->rgvarg[0], AutomationLocale, 0, VT_BSTR);
                   FAILED(hr)) {
            throw XKVT(hr);
        }
        IIdRegistry* ids = GetIdRegistry();
        if (ids == nullptr)
            return E_FAIL;
        // A null BSTR is a valid empty string in automation, so it is looked up as empty text
        // instead of being passed on as null.
        const wchar_t* textForm = V_BSTR(&text.value) != nullptr ? V_BSTR(&text.value) : L"";
        if (const HRESULT hr = ids->GetTextId(0, textForm, &parameterId); FAILED(hr))
            return hr;
    }
    if (creator == nullptr)
        return E_FAIL;
    const HFWParameterBlock none;
    // Whether there was an argument is passed separately from the id, because parameterId is also
    // 0 when none was given.
    return creator->CreateMessage(MessageId(), static_cast<ULONG>(Value1()), parameterId, hasParameter ? 1 : 0, 0,
                                  &none, message);
}

HRESULT MsgIdMessageClassObjectRoot::ParameterText(IMessage* message, std::wstring& text)
{
    text.clear();
    if (message == nullptr)
        return S_OK;
    ULONG flags = 0;
    if (const HRESULT hr = message->GetFlags(&flags); FAILED(hr))
        return hr;
    // Only messages with this flag are asked for IViewTypeMessage; the rest succeed with empty
    // text, which later gives a statement without parameters.
    if ((flags & HFW_MSG_HAS_VIEW_TYPE) == 0)
        return S_OK;

    KVT::COMPtr<IViewTypeMessage> viewTyped;
    if (const HRESULT hr =
            message->QueryInterface(IID_IViewTypeMessage, reinterpret_cast<void**>(viewTyped.ReleaseAndGetAddressOf()));
        FAILED(hr))
        return hr;
    HostId viewType = 0;
    if (const HRESULT hr = viewTyped->GetViewType(&viewType); FAILED(hr))
        return hr;
    IIdRegistry* ids = GetIdRegistry();
    if (ids == nullptr)
        return E_FAIL;
    BSTR idText = nullptr;
    if (const HRESULT hr = ids->GetIdText(0, viewType, &idText); FAILED(hr))
        return hr;
    // The registry's string belongs to this function once the call has succeeded, so the holder is
    // set up before the concatenations, which can throw.
    const BstrHolder held(idText);
    // For an id text of abc this gives HFWId,ViewType,"abc", which SplitParameterText reads as one
    // item: type name HFWId with code 0, name ViewType, and the value with its quotes kept.
    text = L"HFWId,ViewType,\"" + BstrText(idText) + L"\"";
    return S_OK;
}

STDMETHODIMP MsgIdMessageClassObjectRoot::WriteMessageText(LONG_PTR, IMessage* message, IAutomationTextSink* sink,
                                                           ULONG flags)
{
    if (sink == nullptr)
        return E_POINTER;
    // The parameters are gathered before anything is written, so a failure here leaves the sink's
    // text unchanged.
    std::wstring parameterText;
    if (const HRESULT hr = ParameterText(message, parameterText); FAILED(hr))
        return hr;
    return WriteStatement(Name().c_str(), parameterText, sink, flags);
}

HRESULT MsgIdMessageClassObjectRoot::WriteStatement(const std::wstring& className, std::wstring_view parameterText,
                                                    IAutomationTextSink* sink, ULONG flags)
{
    if (sink == nullptr)
        return E_POINTER;
    BSTR objectNameText = nullptr;
    if (const HRESULT hr = sink->GetObjectName(0, &objectNameText); FAILED(hr))
        return hr;
    const BstrHolder heldName(objectNameText);
    const std::wstring objectName = BstrText(objectNameText);
    if (objectName.empty() || className.empty())
        return S_OK;

    // Splitting comes before the first write, because unbalanced braces throw and would otherwise
    // leave a begun block in the sink. A text that does not divide into threes yields no items,
    // and the statement is then written without parameters.
    const std::vector<MessageParameterItem> items = SplitParameterText(parameterText);
    // A single array or rectangle parameter is enough to put the whole statement into block form.
    const bool block = std::ranges::any_of(items, [](const MessageParameterItem& item) {
        return item.typeCode == ParameterTypeArray || item.typeCode == ParameterTypeRect;
    });
    // The flag suppresses only the surrounding lines; the builder below still gets BeginBlock when
    // block is true.
    const bool blockLines = block && (flags & AUTOMATION_TEXT_NO_BLOCK_LINES) == 0;
    if (blockLines) {
        const std::wstring begin = L"' Begin " + className + L"\n";
        // The block-begin flag goes with this first line alone; the statement and the end line use
        // the caller's flags unchanged.
        if (const HRESULT hr = sink->WriteText(begin.c_str(), flags | AUTOMATION_TEXT_BLOCK_BEGIN); FAILED(hr))
            return hr;
    }

    KVT::COMPtr<IAutomationStatementBuilder> builder;
    if (const HRESULT hr = sink->GetStatementBuilder(0, builder.ReleaseAndGetAddressOf()); FAILED(hr))
        return hr;
    // Success without a builder is treated as a failure, since the calls below go through the
    // pointer.
    if (builder == nullptr)
        return E_FAIL;
    const HRESULT started = block ? builder->BeginBlock(objectName.c_str(), className.c_str())
                                  : builder->BeginStatement(objectName.c_str(), className.c_str());
    if (FAILED(started))
        return started;
    // Parameters are added in the order of the text, and the first failure stops the work before
    // the statement is written, though a begin line may already be in the sink.
    for (const MessageParameterItem& item : items)
        if (const HRESULT hr = builder->AddParameter(item.name.c_str(), item.value.c_str(), item.typeCode); FAILED(hr))
            return hr;
    BSTR statement = nullptr;
    if (const HRESULT hr = builder->GetText(&statement); FAILED(hr))
        return hr;
    const BstrHolder heldStatement(statement);
    if (const HRESULT hr = sink->WriteText(statement != nullptr ? statement : L"", flags); FAILED(hr))
        return hr;

    if (blockLines) {
        const std::wstring end = L"' End " + className + L"\n\n";
        return sink->WriteText(end.c_str(), flags);
    }
    return S_OK;
}

// A definition text, when there is one, is written as it stands. Otherwise a null message makes
// ParameterText answer empty text, so the result is the plain statement for the class name.
STDMETHODIMP MsgIdMessageClassObjectRoot::WriteDefinition(LONG_PTR, IAutomationTextSink* sink, ULONG flags)
{
    if (sink == nullptr)
        return E_POINTER;
    if (!Definition().IsEmpty())
        return sink->WriteText(Definition().c_str(), flags);
    return WriteMessageText(0, nullptr, sink, flags);
}

STDMETHODIMP MsgIdMessageClassObjectRoot::Describe(LONG_PTR, IAutomationTextSink* sink, LONG value)
{
    if (sink == nullptr)
        return E_POINTER;
    // The padding makes this label 13 characters long, the same as "Description: ", so that the
    // two texts line up.
    const std::wstring name = L"Name:        " + std::wstring(Name().c_str());
    if (const HRESULT hr = sink->WriteLine(name.c_str(), value); FAILED(hr))
        return hr;
    if (Description().IsEmpty())
        return S_OK;
    const std::wstring description = L"Description: " + std::wstring(Description().c_str());
    return sink->WriteLine(description.c_str(), value);
}

// The comparison is exact and case-sensitive: "Rect" gives 0, and WriteStatement would then not
// choose block form for it.
LONG ParameterTypeCode(std::wstring_view typeName) noexcept
{
    if (typeName == L"string")
        return ParameterTypeString;
    if (typeName == L"safearray")
        return ParameterTypeArray;
    if (typeName == L"rect")
        return ParameterTypeRect;
    if (typeName == L"bool")
        return ParameterTypeBool;
    return 0;
}

// Works in two passes: the first cuts the text into pieces, the second groups them in threes. For
// example, rect,Area,{{1,2,3,4}} gives the pieces "rect", "Area" and "1, 2, 3, 4", and so one item
// with type code 4.
std::vector<MessageParameterItem> SplitParameterText(std::wstring_view text)
{
    std::vector<std::wstring> pieces;
    if (!text.empty()) {
        std::wstring piece;
        size_t i = 0;
        while (i < text.size()) {
            if (text.substr(i, 2) == L"{{") {
                // The first "}}" after the opening ends the group, so groups do not nest.
                const size_t close = text.find(L"}}", i + 2);
                if (close == std::wstring_view::npos)
                    throw XKVT(KVT::String((L"Parameter text \"" + std::wstring(text) +
                                            L"\": \"{{\" at " + std::to_wstring(i) + L" has no \"}}\"")
                                               .c_str()));
                // The group's text is added to the current piece instead of ending it, so text
                // directly before or after the braces joins the same piece.
                piece += ReplaceAll(text.substr(i + 2, close - i - 2), L",", L", ");
                i = close + 2;
            } else if (text[i] == L',') {
                // The exchange stores the finished piece and leaves an empty one to go on with, so
                // two commas in a row give an empty piece.
                pieces.push_back(std::exchange(piece, {}));
                ++i;
            } else {
                piece += text[i++];
            }
        }
        // No comma follows the last piece, so it is added here. A text that ends in a comma
        // therefore has an empty last piece: "string,Name," gives three pieces and an item with an
        // empty value.
        pieces.push_back(std::move(piece));
    }

    std::vector<MessageParameterItem> items;
    // An empty text has 0 pieces, passes this test and gives no items through the loop.
    if (pieces.size() % 3 != 0)
        return items;
    for (size_t i = 0; i < pieces.size(); i += 3) {
        MessageParameterItem item;
        item.typeName = pieces[i];
        item.typeCode = ParameterTypeCode(item.typeName);
        // Replaced only after the cutting, so the commas put back here cannot split a piece: the
        // name "a;b" becomes "a,b".
        item.name = ReplaceAll(pieces[i + 1], L";", L",");
        // A single semicolon stays as it is in a value: "x;;y;z" becomes "x,y;z".
        item.value = ReplaceAll(pieces[i + 2], L";;", L",");
        items.push_back(std::move(item));
    }
    return items;
}

// The starting point for a walk with NextClassObject, which answers null after the last object.
MsgIdMessageClassObjectRoot* FirstMessageClassObject() noexcept { return firstClassObject; }

namespace {

// The classes below are given these functions rather than ids, because they are built during
// static initialisation and the registry should be asked only when an id is needed. With a
// registry id of 0xC200 the two ids are 0xC2000000 and 0xC2000001.
HostId ClearAnalysisMessageId() { return GetHostId<ECGDocGUID, 0>(); }
HostId AnalyzeMessageId() { return GetHostId<ECGDocGUID, 1>(); }

// Built in this order, Clear first: the list then holds Analyze, then Clear.
MsgIdMessageClassObjectRoot clearAnalysisClass(ClearAnalysisMessageId, L"ECG_ClearAnalysis", L"Cardivue",
                                               L"Clears analysis of channel or selection");
MsgIdMessageClassObjectRoot analyzeClass(AnalyzeMessageId, L"ECG_Analyze", L"Cardivue",
                                         L"Analyze channel or selection");

} // namespace

// Refers to the static object without adding a reference.
MsgIdMessageClassObjectRoot& GetClearAnalysisMessageClass() noexcept { return clearAnalysisClass; }
MsgIdMessageClassObjectRoot& GetAnalyzeMessageClass() noexcept { return analyzeClass; }
