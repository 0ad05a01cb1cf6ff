/*
 * Collects the text that callers write through a COM sink and hands out builders that each put
 * together one assignment statement. A builder leaves the form None once, when it begins as a
 * statement or a block, then takes parameters and renders itself in GetText. The finished text
 * reaches the sink only when the caller writes it back. The sink and its builders append to one
 * shared log string, so their calls stand there in the order they were made.
 */
#include "host/framework/AutomationText.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace {

// Null counts as empty, because a std::wstring must not be constructed from a null pointer.
std::wstring TextOf(LPCOLESTR text) { return text != nullptr ? std::wstring(text) : std::wstring(); }

// text in double quotes, with \n, \" and \\ escaped, so that a call stays on one line of the log.
std::wstring Quoted(std::wstring_view text)
{
    std::wstring quoted = L"\"";
    for (wchar_t c : text) {
        switch (c) {
        case L'\n': quoted += L"\\n"; break;
        case L'"': quoted += L"\\\""; break;
        case L'\\': quoted += L"\\\\"; break;
        default: quoted += c;
        }
    }
    return quoted + L"\"";
}

std::wstring Hex(ULONG value)
{
    // The prefix, eight digits and the terminator take 11 of the 16 characters.
    wchar_t digits[16];
    std::swprintf(digits, std::size(digits), L"0x%08X", static_cast<unsigned>(value));
    return digits;
}

BSTR NewBstr(const std::wstring& text)
{
    // A null BSTR stands for the empty string by COM convention. The length is passed along, so a
    // null character inside the text does not cut it short.
    return text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

} // namespace

AutomationStatementBuilder::AutomationStatementBuilder(std::shared_ptr<std::wstring> log) : log_(std::move(log)) {}

void* AutomationStatementBuilder::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IAutomationStatementBuilder)
        return static_cast<IAutomationStatementBuilder*>(this);
    return nullptr;
}

// Logs before it checks, so refused calls appear in the log too. The fields change only after both
// checks, so a builder that got an empty name can still be begun.
HRESULT AutomationStatementBuilder::Begin(Form form, LPCOLESTR objectName, LPCOLESTR className)
{
    *log_ += (form == Form::Block ? L"BeginBlock " : L"BeginStatement ") + Quoted(TextOf(objectName)) + L" " +
             Quoted(TextOf(className)) + L"\n";
    if (form_ != Form::None)
        return E_UNEXPECTED;
    if (TextOf(objectName).empty() || TextOf(className).empty())
        return E_INVALIDARG;
    form_ = form;
    // The pointers cannot be null here, since TextOf would have made them empty and the check
    // above would have returned.
    objectName_ = objectName;
    className_ = className;
    return S_OK;
}

STDMETHODIMP AutomationStatementBuilder::BeginBlock(LPCOLESTR objectName, LPCOLESTR className)
{
    return Begin(Form::Block, objectName, className);
}

STDMETHODIMP AutomationStatementBuilder::BeginStatement(LPCOLESTR objectName, LPCOLESTR className)
{
    return Begin(Form::Statement, objectName, className);
}

STDMETHODIMP AutomationStatementBuilder::AddParameter(LPCOLESTR name, LPCOLESTR value, LONG typeCode)
{
    *log_ += L"AddParameter " + Quoted(TextOf(name)) + L" " + Quoted(TextOf(value)) + L" " + std::to_wstring(typeCode) +
             L"\n";
    if (form_ == Form::None)
        return E_UNEXPECTED;
    if (TextOf(name).empty())
        return E_INVALIDARG;
    // With object "a" and parameters X=1 and Y=2, the block form collects "a.X = 1" and "a.Y = 2"
    // on lines of their own, the statement form "X:=1, Y:=2". The type code is only logged.
    if (form_ == Form::Block) {
        parameters_ += objectName_ + L"." + TextOf(name) + L" = " + TextOf(value) + L"\n";
    } else {
        if (!parameters_.empty())
            parameters_ += L", ";
        parameters_ += TextOf(name) + L":=" + TextOf(value);
    }
    return S_OK;
}

STDMETHODIMP AutomationStatementBuilder::GetText(BSTR* text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = nullptr;
    if (form_ == Form::None)
        return E_UNEXPECTED;
    // Rendering leaves the builder as it is, so GetText can be called again and then includes
    // parameters added since.
    const std::wstring statement = form_ == Form::Block
                                       ? objectName_ + L" = " + className_ + L"()\n" + parameters_
                                       : objectName_ + L" = " + className_ + L"(" + parameters_ + L")\n";
    *text = NewBstr(statement);
    return S_OK;
}

AutomationTextSink::AutomationTextSink(std::wstring objectName) : objectName_(std::move(objectName)) {}

void* AutomationTextSink::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IAutomationTextSink)
        return static_cast<IAutomationTextSink*>(this);
    return nullptr;
}

STDMETHODIMP AutomationTextSink::WriteText(LPCOLESTR text, ULONG flags)
{
    *log_ += L"WriteText " + Hex(flags) + L" " + Quoted(TextOf(text)) + L"\n";
    text_ += TextOf(text);
    return S_OK;
}

STDMETHODIMP AutomationTextSink::WriteLine(LPCOLESTR line, LONG value)
{
    *log_ += L"WriteLine " + std::to_wstring(value) + L" " + Quoted(TextOf(line)) + L"\n";
    text_ += TextOf(line) + L"\n";
    return S_OK;
}

STDMETHODIMP AutomationTextSink::GetStatementBuilder(LONG, IAutomationStatementBuilder** builder)
{
    if (builder == nullptr)
        return E_POINTER;
    // The builder shares ownership of the log, so it can go on logging after the sink is gone.
    auto* made = new AutomationStatementBuilder(log_);
    made->AddRef();
    *builder = made;
    return S_OK;
}

STDMETHODIMP AutomationTextSink::GetObjectName(LONG, BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = NewBstr(objectName_);
    return S_OK;
}

extern "C" HRESULT HfwCreateAutomationTextSink(LPCOLESTR objectName, IAutomationTextSink** sink)
{
    if (sink == nullptr)
        return E_POINTER;
    auto* made = new AutomationTextSink(TextOf(objectName));
    made->AddRef();
    *sink = made;
    return S_OK;
}

extern "C" HRESULT HfwAutomationSinkText(IAutomationTextSink* sink, BSTR* text, BSTR* calls)
{
    // The cast tells this module's sink from another implementation of the interface; a null sink
    // also ends in E_INVALIDARG.
    auto* own = dynamic_cast<AutomationTextSink*>(sink);
    if (own == nullptr)
        return E_INVALIDARG;
    if (text != nullptr)
        *text = NewBstr(own->Text());
    if (calls != nullptr)
        *calls = NewBstr(own->Calls());
    return S_OK;
}
