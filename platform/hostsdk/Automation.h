// The host's automation text: the sink that host automation writes statements and descriptions into, and the
// statement builders it hands out.
//
// Both interfaces and their ids are the host's own.
#pragma once

#include "platform/hostsdk/HostTypes.h"

inline constexpr IID IID_IAutomationTextSink = "{84078C3C-CD2F-40B4-A9BD-1AF63E456AFE}"_guid;          // host's own
inline constexpr IID IID_IAutomationStatementBuilder = "{38366924-B2EF-4F79-B554-33C64A8F7295}"_guid; // host's own

// Flag bits of IAutomationTextSink::WriteText.
inline constexpr ULONG AUTOMATION_TEXT_NO_BLOCK_LINES = 0x10000000; // write a block without its Begin/End lines
inline constexpr ULONG AUTOMATION_TEXT_BLOCK_BEGIN = 0x20000000;    // the text is the Begin line of a block

// Builds the text of one automation statement about an object: the object's name, the class of the message
// or object, and parameters as (name, value, type code). Type codes: 0 id or plain, 2 string, 3 array,
// 4 rectangle, 5 boolean.
struct IAutomationStatementBuilder : public IUnknown {
    // Starts the block form of a statement: one line per parameter.
    STDMETHOD(BeginBlock)(LPCOLESTR objectName, LPCOLESTR className) PURE;
    // Starts a one-line statement.
    STDMETHOD(BeginStatement)(LPCOLESTR objectName, LPCOLESTR className) PURE;
    STDMETHOD(AddParameter)(LPCOLESTR name, LPCOLESTR value, LONG typeCode) PURE;
    // The statement so far as a new BSTR that the caller frees.
    STDMETHOD(GetText)(BSTR* text) PURE;
};

// Where host automation writes the text of an object: statements, definitions and descriptions.
struct IAutomationTextSink : public IUnknown {
    STDMETHOD(WriteText)(LPCOLESTR text, ULONG flags) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() { return E_NOTIMPL; }
    // One line of a description; value is passed on from the caller.
    STDMETHOD(WriteLine)(LPCOLESTR line, LONG value) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved7() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved8() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved9() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved10() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved11() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved12() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved13() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved14() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved15() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved16() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved17() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved18() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved19() { return E_NOTIMPL; }
    // A new statement builder (one reference for the caller). reserved is 0.
    STDMETHOD(GetStatementBuilder)(LONG reserved, IAutomationStatementBuilder** builder) PURE;
    virtual HRESULT STDMETHODCALLTYPE Reserved21() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Reserved22() { return E_NOTIMPL; }
    // The name of the object being written as a new BSTR (null when it has none). reserved is 0.
    STDMETHOD(GetObjectName)(LONG reserved, BSTR* name) PURE;
};
