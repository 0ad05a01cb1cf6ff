// The host's automation text: a text sink that collects what module objects write into it, and the
// statement builders it hands out.
//
// A statement reads "object = Class(Name:=value, ...)" and ends with "\n". The block form is one line
// "object = Class()" followed by a line "object.Name = value" for each parameter. Values are written as
// given (a value that needs quotes already has them).
//
// Every call into the sink and its builders is also kept in a call log, one line per call:
//   WriteText 0x20000000 "' Begin Class\n"      (flags in hex, the text with \n, \" and \\ escaped)
//   WriteLine 7 "Name:        Class"
//   BeginStatement "object" "Class"             (BeginBlock likewise)
//   AddParameter "Name" "value" 0
// Exported functions let a host program or a test make a sink and read it (GetProcAddress on Hfw.dll).
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/Automation.h"

#include <memory>
#include <string>

class AutomationStatementBuilder final : public HostObject<IAutomationStatementBuilder> {
public:
    // log: the call log of the sink that made the builder.
    explicit AutomationStatementBuilder(std::shared_ptr<std::wstring> log);

    // E_UNEXPECTED when the statement has begun already; E_INVALIDARG for an empty name.
    STDMETHODIMP BeginBlock(LPCOLESTR objectName, LPCOLESTR className) override;
    STDMETHODIMP BeginStatement(LPCOLESTR objectName, LPCOLESTR className) override;
    // E_UNEXPECTED before the statement has begun; E_INVALIDARG for an empty name.
    STDMETHODIMP AddParameter(LPCOLESTR name, LPCOLESTR value, LONG typeCode) override;
    // E_UNEXPECTED before the statement has begun.
    STDMETHODIMP GetText(BSTR* text) override;

private:
    enum class Form { None, Statement, Block };
    ~AutomationStatementBuilder() override = default;
    void* Find(REFIID iid) override;
    HRESULT Begin(Form form, LPCOLESTR objectName, LPCOLESTR className);

    std::shared_ptr<std::wstring> log_;
    Form form_ = Form::None;
    std::wstring objectName_;
    std::wstring className_;
    std::wstring parameters_;
};

class AutomationTextSink final : public HostObject<IAutomationTextSink> {
public:
    // objectName: the name that GetObjectName answers (empty: none).
    explicit AutomationTextSink(std::wstring objectName);

    STDMETHODIMP WriteText(LPCOLESTR text, ULONG flags) override;
    STDMETHODIMP WriteLine(LPCOLESTR line, LONG value) override;
    STDMETHODIMP GetStatementBuilder(LONG reserved, IAutomationStatementBuilder** builder) override;
    STDMETHODIMP GetObjectName(LONG reserved, BSTR* name) override;

    // What was written: texts as they are, each line followed by "\n".
    const std::wstring& Text() const noexcept { return text_; }
    const std::wstring& Calls() const noexcept { return *log_; }

private:
    ~AutomationTextSink() override = default;
    void* Find(REFIID iid) override;

    std::wstring objectName_;
    std::wstring text_;
    std::shared_ptr<std::wstring> log_ = std::make_shared<std::wstring>();
};

// HRESULT HfwCreateAutomationTextSink(LPCOLESTR objectName, IAutomationTextSink** sink): a new sink (one
// reference for the caller) whose object is named objectName (null or empty: no name).
inline constexpr char HfwCreateAutomationTextSinkName[] = "HfwCreateAutomationTextSink";
using HfwCreateAutomationTextSinkProc = HRESULT (*)(LPCOLESTR objectName, IAutomationTextSink** sink);

// HRESULT HfwAutomationSinkText(IAutomationTextSink* sink, BSTR* text, BSTR* calls): the sink's text and
// call log as new BSTRs that the caller frees (null when empty; either out may be null). E_INVALIDARG for
// a sink that HfwCreateAutomationTextSink did not make.
inline constexpr char HfwAutomationSinkTextName[] = "HfwAutomationSinkText";
using HfwAutomationSinkTextProc = HRESULT (*)(IAutomationTextSink* sink, BSTR* text, BSTR* calls);
