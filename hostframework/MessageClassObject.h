// Message class objects: the messages that host automation can create by name. The module has two, the
// document's "ECG_ClearAnalysis" (+0) and "ECG_Analyze" (+1), kept in a module-wide list that module entry
// registers with the host message factory.
#pragma once

#include "core/CComObjectRoot.h"
#include "core/String.h"
#include "platform/hostsdk/Messages.h"

#include <string>
#include <string_view>
#include <vector>

// One parameter of a message's automation text: its type name and code, its name and its value.
struct MessageParameterItem {
    std::wstring typeName;
    std::wstring name;
    std::wstring value;
    LONG typeCode = 0;
    bool operator==(const MessageParameterItem&) const = default;
};

// Type codes of parameter items: "string" 2, "safearray" 3, "rect" 4, "bool" 5, any other type name 0.
LONG ParameterTypeCode(std::wstring_view typeName) noexcept;

// Splits a parameter text into (type name, name, value) items. The text is cut at "," except inside
// "{{" ... "}}" groups, which become one piece with their inner items joined by ", " (the braces go);
// pieces are taken in threes, and a piece count that is not a multiple of three gives no items. In a name
// ";" stands for ",", in a value ";;" does. An empty text has no items. A "{{" without its "}}" throws XKVT
// naming the text.
std::vector<MessageParameterItem> SplitParameterText(std::wstring_view text);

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

    STDMETHODIMP GetValue7(VARIANT_BOOL* value) override;
    STDMETHODIMP GetValue8(VARIANT_BOOL* value) override;
    // Automation: a new message of this class (one reference for the caller). At most one positional
    // argument and no named ones (else DISP_E_BADPARAMCOUNT, nothing created); the argument's text is the
    // text form of a host id, which becomes the message's parameter. An argument that has no text form
    // throws XKVT; a text that names no id answers the id registry's failure.
    STDMETHODIMP CreateMessage(LONG_PTR ignored, DISPPARAMS* arguments, IMessage** message) override;
    // The automation statement "object = class(parameters)" through the sink's statement builder; the block
    // form (for array and rectangle parameters) between "' Begin class" and "' End class" lines unless
    // flags have AUTOMATION_TEXT_NO_BLOCK_LINES. Nothing is written when the class or the sink's object has
    // no name.
    STDMETHODIMP WriteMessageText(LONG_PTR ignored, IMessage* message, IAutomationTextSink* sink,
                                  ULONG flags) override;
    STDMETHODIMP WriteDefinition(LONG_PTR value, IAutomationTextSink* sink, ULONG flags) override;
    // The "Name:" line and, when there is a description, the "Description:" line.
    STDMETHODIMP Describe(LONG_PTR ignored, IAutomationTextSink* sink, LONG value) override;

    // As CreateMessage, with a given creator.
    HRESULT CreateMessageWith(IMessageCreator* creator, const DISPPARAMS* arguments, IMessage** message);
    // The statement of className with the items of parameterText (see WriteMessageText).
    static HRESULT WriteStatement(const std::wstring& className, std::wstring_view parameterText,
                                  IAutomationTextSink* sink, ULONG flags);
    // The parameter text of message (empty for null or a message without view type): for a view type
    // "HFWId,ViewType,\"<id text>\"".
    static HRESULT ParameterText(IMessage* message, std::wstring& text);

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
