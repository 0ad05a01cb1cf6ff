// Host messages: the message object, handlers, and the framework's dispatcher, creator and factory.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/hostsdk/Automation.h"
#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// Message flag bits.
inline constexpr ULONG HFW_MSG_NOT_TO_ORIGINATOR = 0x08; // not delivered back to the object that sent it
inline constexpr ULONG HFW_MSG_HAS_VIEW_TYPE = 0x40;     // the message carries a view type

// A message delivered through a tree of handlers.
struct IMessage : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    STDMETHOD(GetTypeId)(HostId* typeId) PURE;
    // The id that event tables match.
    STDMETHOD(GetId)(HostId* id) PURE;
    STDMETHOD(GetFlags)(ULONG* flags) PURE;
    STDMETHOD(Clone)(IMessage** copy) PURE;
    STDMETHOD(GetPayload)(const HFWParameterBlock** params) PURE;
    // The sender (an object of the sending side, compared by address only) or null.
    STDMETHOD(SetOriginator)(void* originator) PURE;
    STDMETHOD(IsOriginator)(void* candidate, VARIANT_BOOL* result) PURE;
};

// The view type of a message whose flags have HFW_MSG_HAS_VIEW_TYPE.
inline constexpr IID IID_IViewTypeMessage = "{D24434F0-6C8A-11D3-80B4-005004AD3C53}"_guid;
struct IViewTypeMessage : public IUnknown {
    STDMETHOD(GetViewType)(HostId* viewType) PURE;
};

// The message that asks the host to show a comment: its id and type id, and what the host reads from it.
inline constexpr HostId HFW_MSG_SHOW_COMMENT = 0x800c005au;
inline constexpr IID IID_IShowComment2Message = "{FB92FE2E-0523-4B26-9EAF-F18F3B304B40}"_guid;
struct IShowComment2Message : public IUnknown {
    // The host object, with a reference for the caller.
    STDMETHOD(GetHostObject)(IUnknown** object) PURE;
    STDMETHOD(GetValue)(LONG* value) PURE;
};

// A node of a handler tree.
struct IMessageHandler : public IUnknown {
    // S_FALSE (1) when the message was handled, S_OK (0) when not.
    STDMETHOD(HandleMessage)(IMessage* message) PURE;
    STDMETHOD(AddHandler)(IMessageHandler* handler) PURE;
    STDMETHOD(RemoveHandler)(IMessageHandler* handler) PURE;
    STDMETHOD(SetParent)(IMessageHandler* parent) PURE;
    // A new reference for the caller.
    STDMETHOD(GetParent)(IMessageHandler** parent) PURE;
    STDMETHOD_(VARIANT_BOOL, Accepts)(IMessage* message) PURE;
};

// Delivers messages into handler trees.
struct IMessageDispatcher : public IUnknown {
    STDMETHOD(Deliver)(IMessage* message, IMessageHandler* target) PURE;
};

// Makes message objects.
struct IMessageCreator : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved5() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    // A new message (one reference for the caller). parameterId counts only when hasParameter is non-zero;
    // reserved is 0; params may be null.
    STDMETHOD(CreateMessage)(HostId id, ULONG flags, HostId parameterId, LONG hasParameter, LONG reserved,
                             const HFWParameterBlock* params, IMessage** message) PURE;
};

// A message class that host automation can create, write and describe by its name.
struct IMsgIdMessageClassObject : public IUnknown {
    STDMETHOD(GetId)(HostId* id) PURE;
    // Null for an empty name.
    STDMETHOD(GetName)(BSTR* name) PURE;
    STDMETHOD(GetGroup)(BSTR* group) PURE;
    // A new reference for the caller.
    STDMETHOD(GetDescription)(KVT::IKVTString** description) PURE;
    // Always VARIANT_TRUE for the module's classes.
    STDMETHOD(GetValue7)(VARIANT_BOOL* value) PURE;
    // Always VARIANT_FALSE for the module's classes.
    STDMETHOD(GetValue8)(VARIANT_BOOL* value) PURE;
    // A new message of the class from an automation call's arguments (one reference for the caller).
    // DISP_E_BADPARAMCOUNT for a null block, a named argument or more than one argument.
    STDMETHOD(CreateMessage)(LONG_PTR ignored, DISPPARAMS* arguments, IMessage** message) PURE;
    // Writes the automation statement of message (or of the class, for null) into sink.
    STDMETHOD(WriteMessageText)(LONG_PTR ignored, IMessage* message, IAutomationTextSink* sink, ULONG flags) PURE;
    // Writes the class's definition text, or its statement when it has none.
    STDMETHOD(WriteDefinition)(LONG_PTR value, IAutomationTextSink* sink, ULONG flags) PURE;
    // Writes the class's name and description lines, each with value.
    STDMETHOD(Describe)(LONG_PTR ignored, IAutomationTextSink* sink, LONG value) PURE;
};

// Knows the message classes that automation can create and describe.
struct IMessageFactory : public IUnknown {
    // reserved is 0. The factory keeps a reference to the class object.
    STDMETHOD(RegisterMessageClass)(LONG reserved, IMsgIdMessageClassObject* classObject) PURE;
};
