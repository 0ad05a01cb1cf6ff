// Message class objects: the messages that host automation can create by name. The module has two, the
// document's "ECG_ClearAnalysis" (+0) and "ECG_Analyze" (+1), kept in a module-wide list that module entry
// registers with the host message factory.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/String.h"
#include "platform/hostsdk/Messages.h"

// An automation call's arguments, laid out as the host passes them: positional values (last first) and
// the ids of named ones.
struct AutomationArguments {
    VARIANTARG* args = nullptr;
    LONG* namedArgIds = nullptr;
    UINT argCount = 0;
    UINT namedArgCount = 0;
};

// Wrong number of automation arguments.
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HResultValue(0x8002000Eu);

// The data of a message class: id, name, group, description, two values and a definition text.
class MsgIdMessageClassObjectRootImpl {
public:
    MsgIdMessageClassObjectRootImpl(HostId (*idGetter)(), const wchar_t* name, const wchar_t* group,
                                    const wchar_t* description);

    // The message id, computed on first use (registry ids exist only while the host runs).
    HostId MessageId();
    const KVT::String& Name() const noexcept { return name_; }
    const KVT::String& Group() const noexcept { return group_; }
    const KVT::String& Description() const noexcept { return description_; }
    LONG Value1() const noexcept { return value1_; }
    LONG Value2() const noexcept { return value2_; }
    const KVT::String& Definition() const noexcept { return definition_; }

private:
    HostId (*idGetter_)();
    HostId id_ = 0;
    KVT::String name_;
    KVT::String group_;
    KVT::String description_;
    LONG value1_ = 0;
    LONG value2_ = 0;
    KVT::String definition_;
};

// A static message class object: linked into the module's list on construction; AddRef and Release only
// count, nothing deletes it.
class MsgIdMessageClassObjectRoot : public IMsgIdMessageClassObject,
                                    public MsgIdMessageClassObjectRootImpl,
                                    public KVT::CComObjectRoot {
public:
    MsgIdMessageClassObjectRoot(HostId (*idGetter)(), const wchar_t* name, const wchar_t* group,
                                const wchar_t* description);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMsgIdMessageClassObject
    STDMETHODIMP GetId(HostId* id) override;
    STDMETHODIMP GetName(BSTR* name) override;
    STDMETHODIMP GetGroup(BSTR* group) override;
    STDMETHODIMP GetDescription(KVT::IKVTString** description) override;

    // Automation: a new message of this class (one reference for the caller). At most one positional
    // argument and no named ones (else DISP_E_BADPARAMCOUNT, nothing created); the argument's text is the
    // text form of a host id, which becomes the message's parameter. An argument that has no text form
    // throws XKVT; a text that names no id answers the id registry's failure.
    HRESULT CreateMessage(const VARIANT& ignored, const AutomationArguments* arguments, IMessage** message);
    // As CreateMessage, with a given creator.
    HRESULT CreateMessageWith(IMessageCreator* creator, const AutomationArguments* arguments, IMessage** message);

    // The next object of the module's list, or null.
    MsgIdMessageClassObjectRoot* NextClassObject() const noexcept { return next_; }

    // Static objects end with the process.
    ~MsgIdMessageClassObjectRoot() override = default;

private:
    MsgIdMessageClassObjectRoot* next_;
};

// The head of the module's list of message class objects (the one built last first).
MsgIdMessageClassObjectRoot* FirstMessageClassObject() noexcept;

// The module's two classes.
MsgIdMessageClassObjectRoot& GetClearAnalysisMessageClass() noexcept;
MsgIdMessageClassObjectRoot& GetAnalyzeMessageClass() noexcept;
