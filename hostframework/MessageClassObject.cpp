#include "hostframework/MessageClassObject.h"

#include "core/COMPtr.h"
#include "core/XKVT.h"
#include "hostframework/HostId.h"
#include "hostframework/HostServices.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

namespace {

// Constant-initialised, so it is valid before any static object links itself in.
constinit MsgIdMessageClassObjectRoot* firstClassObject = nullptr;

constexpr LCID AutomationLocale = 1033;

// A copy of a variant that is cleared on every path.
class VariantHolder {
public:
    VariantHolder() { VariantInit(&value); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    ~VariantHolder() { VariantClear(&value); }
    VARIANT value;
};

BSTR NewBstr(const KVT::String& text) { return text.IsEmpty() ? nullptr : SysAllocString(text.c_str()); }

} // namespace

MsgIdMessageClassObjectRootImpl::MsgIdMessageClassObjectRootImpl(HostId (*idGetter)(), const wchar_t* name,
                                                                 const wchar_t* group, const wchar_t* description)
    : idGetter_(idGetter), name_(name), group_(group), description_(description)
{
}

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

HRESULT MsgIdMessageClassObjectRoot::CreateMessage(const VARIANT&, const AutomationArguments* arguments,
                                                   IMessage** message)
{
    return CreateMessageWith(GetMessageCreator(), arguments, message);
}

HRESULT MsgIdMessageClassObjectRoot::CreateMessageWith(IMessageCreator* creator,
                                                       const AutomationArguments* arguments, IMessage** message)
{
    if (message == nullptr)
        return E_POINTER;
    *message = nullptr;
    if (arguments == nullptr || arguments->namedArgCount != 0 || arguments->argCount > 1)
        return DISP_E_BADPARAMCOUNT;
    if (arguments->argCount == 1 && arguments->args == nullptr)
        return E_POINTER;

    HostId parameterId = 0;
    const bool hasParameter = arguments->argCount == 1;
    if (hasParameter) {
        VariantHolder text;
        if (V_VT(&arguments->args[0]) == VT_BSTR) {
            if (const HRESULT hr = VariantCopy(&text.value, &arguments->args[0]); FAILED(hr))
                throw XKVT(hr);
        } else if (const HRESULT hr =
                       VariantChangeTypeEx(&text.value, &arguments->args[0], AutomationLocale, 0, VT_BSTR);
                   FAILED(hr)) {
            throw XKVT(hr);
        }
        IIdRegistry* ids = GetIdRegistry();
        if (ids == nullptr)
            return E_FAIL;
        const wchar_t* textForm = V_BSTR(&text.value) != nullptr ? V_BSTR(&text.value) : L"";
        if (const HRESULT hr = ids->GetTextId(0, textForm, &parameterId); FAILED(hr))
            return hr;
    }
    if (creator == nullptr)
        return E_FAIL;
    const HFWParameterBlock none;
    return creator->CreateMessage(MessageId(), static_cast<ULONG>(Value1()), parameterId, hasParameter ? 1 : 0, 0,
                                  &none, message);
}

MsgIdMessageClassObjectRoot* FirstMessageClassObject() noexcept { return firstClassObject; }

namespace {

HostId ClearAnalysisMessageId() { return GetHostId<ECGDocGUID, 0>(); }
HostId AnalyzeMessageId() { return GetHostId<ECGDocGUID, 1>(); }

// Built in this order, Clear first: the list then holds Analyze, then Clear.
MsgIdMessageClassObjectRoot clearAnalysisClass(ClearAnalysisMessageId, L"ECG_ClearAnalysis", L"Cardivue",
                                               L"Clears analysis of channel or selection");
MsgIdMessageClassObjectRoot analyzeClass(AnalyzeMessageId, L"ECG_Analyze", L"Cardivue",
                                         L"Analyze channel or selection");

} // namespace

MsgIdMessageClassObjectRoot& GetClearAnalysisMessageClass() noexcept { return clearAnalysisClass; }
MsgIdMessageClassObjectRoot& GetAnalyzeMessageClass() noexcept { return analyzeClass; }
