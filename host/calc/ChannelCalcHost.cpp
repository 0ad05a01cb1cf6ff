/*
 * Evaluates a computed channel for a module, one whole block at a time, from inside the module's
 * own object. The module supplies an expression and, through Compute, a calculation and a data
 * document, in either order; GiveExpression joins them once both are there. OpenBlock needs both:
 * it runs the calculation to the end of the block and hands out the finished samples. The text of
 * the last failure lives in error_, while the reason for a refused expression is kept separately.
 * References are counted through the outer object, and a small class object creates the instances.
 */
#include "host/calc/ChannelCalcHost.h"
#include "core/COMPtr.h"

#include "core/String.h"
#include "host/calc/BlockSampleStream.h"
#include "host/calc/HostCalcClass.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

namespace hostcalc {

namespace {

// Samples read from the calculation at a time.
constexpr LONG ReadChunk = 4096;

std::string Hex(HRESULT hr)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

} // namespace

// --- IUnknown ---

ChannelCalcHost::ChannelCalcHost(IUnknown* outer) : outer_(outer != nullptr ? outer : &inner_) {}

// All three forward to outer_, so that callers see one identity and one count for the whole
// aggregate. When the object stands alone, outer_ is its own inner_ and the calls end in Inner
// below.
STDMETHODIMP ChannelCalcHost::QueryInterface(REFIID iid, void** out) { return outer_->QueryInterface(iid, out); }
STDMETHODIMP_(ULONG) ChannelCalcHost::AddRef() { return outer_->AddRef(); }
STDMETHODIMP_(ULONG) ChannelCalcHost::Release() { return outer_->Release(); }

STDMETHODIMP ChannelCalcHost::Inner::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // IUnknown must be answered with this inner object itself: the outer object uses it to control
    // the host's lifetime, and the owner's interfaces would only lead back to the outer object.
    if (iid == IID_IUnknown) {
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IChannelCalcHost)
        *out = static_cast<IChannelCalcHost*>(&owner);
    else if (iid == IID_IOffLineData)
        *out = static_cast<IOffLineData*>(&owner);
    else if (iid == IID_IChannelCalcHolder)
        *out = static_cast<IChannelCalcHolder*>(&owner);
    else if (iid == IID_IHostCalcErrorInfo)
        *out = static_cast<IHostCalcErrorInfo*>(&owner);
    else
        return E_NOINTERFACE;
    owner.AddRef(); // on the outer object
    return S_OK;
}

STDMETHODIMP_(ULONG) ChannelCalcHost::Inner::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&owner.refCount_)); }

STDMETHODIMP_(ULONG) ChannelCalcHost::Inner::Release()
{
    // The count is kept in a local because inner_ is a member of the host: after the delete
    // neither this object nor owner may be touched.
    const LONG count = InterlockedDecrement(&owner.refCount_);
    if (count == 0)
        delete &owner;
    return static_cast<ULONG>(count);
}

// --- failures ---

HRESULT ChannelCalcHost::Fail(HRESULT code, std::string text)
{
    error_ = std::move(text);
    return code;
}

HRESULT ChannelCalcHost::Succeed(HRESULT code)
{
    error_.clear();
    return code;
}

std::string ChannelCalcHost::CalculationError(const std::string& fallback) const
{
    KVT::COMPtr<IHostCalcErrorInfo> info = KVT::QueryAs<IHostCalcErrorInfo>(calculation_.Get(), IID_IHostCalcErrorInfo);
    KVT::IKVTString* text = nullptr;
    // Only S_OK with a string counts as a message; S_FALSE, which this class itself returns for an
    // empty text, also leads to the fallback. A string that came with another answer still has to
    // be released here.
    if (!info || info->GetErrorText(&text) != S_OK || text == nullptr) {
        if (text != nullptr)
            text->Release();
        return fallback;
    }
    KVT::String message;
    message.Adopt(text);
    return platform::WideToUtf8(message.c_str());
}

// --- IChannelCalcHost ---

STDMETHODIMP ChannelCalcHost::SetOutputRange(LONG, LONG, const double* pair)
{
    if (pair == nullptr)
        return E_POINTER;
    pair_[0] = pair[0];
    pair_[1] = pair[1];
    return S_OK;
}

// Called by both SetExpression and Compute, so the order of those two does not matter. While
// either half is absent it succeeds without calling the calculation, and the later call passes the
// expression on.
HRESULT ChannelCalcHost::GiveExpression()
{
    expressionError_.clear();
    if (!calculation_ || expression_.empty())
        return Succeed();
    const KVT::String text(expression_.c_str());
    const HRESULT hr = calculation_->SetParameters(text.GetInterface(), nullptr);
    if (FAILED(hr)) {
        // Kept apart from error_ because the next successful call, such as GetBlockLength, clears
        // that one; OpenBlock can then still refuse with the original reason.
        expressionError_ = "expression '" + platform::WideToUtf8(expression_) +
                           "' refused: " + CalculationError(Hex(hr));
        return Fail(hr, expressionError_);
    }
    return Succeed();
}

STDMETHODIMP ChannelCalcHost::SetExpression(KVT::IKVTString* expression, ULONG)
{
    if (expression == nullptr)
        return Fail(E_POINTER, "no expression");
    KVT::String text;
    text.CopyFrom(expression);
    // A null pointer must not be assigned to std::wstring, so it becomes an empty expression. An
    // empty one is not sent to the calculation, and OpenBlock refuses blocks until another is set.
    expression_ = text.c_str() != nullptr ? text.c_str() : L"";
    return GiveExpression();
}

STDMETHODIMP ChannelCalcHost::Compute(IUnknown* classObject, LONG channel, LONG, IUnknown* context,
                                      IUnknown* calculation)
{
    // Both objects are checked before any member changes, so a rejected call leaves an earlier
    // calculation and document in use.
    KVT::COMPtr<IHostCalculation> made = KVT::QueryAs<IHostCalculation>(calculation, IID_IHostCalculation);
    if (!made)
        return Fail(E_INVALIDARG, "Compute without a host calculation");
    KVT::COMPtr<IPlexaDataDocument> document = KVT::QueryAs<IPlexaDataDocument>(context, IID_IPlexaDataDocument);
    if (!document)
        return Fail(E_INVALIDARG, "Compute without a data document as context");
    calculation_ = std::move(made);
    document_ = document.Get(); // not counted
    channel_ = channel;
    classId_ = 0;
    // The type id is optional: without a class object that can tell it, the id stays 0, which
    // GetCalculationClassId reports as S_FALSE, and Compute carries on.
    if (auto calcClass = KVT::QueryAs<IHFWClassObject>(classObject, IID_IHFWClassObject);
        !calcClass || FAILED(calcClass->GetTypeId(&classId_)))
        classId_ = 0;
    return GiveExpression();
}

// --- IOffLineData ---

STDMETHODIMP ChannelCalcHost::GetBlockLength(LONG block, LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = 0;
    if (document_ == nullptr)
        return Fail(E_UNEXPECTED, "the calculation has no data document yet (Compute comes first)");
    LONG record = 0;
    LONG channels = 0;
    if (FAILED(document_->GetRecordOfBlock(block, &record)) || FAILED(document_->GetChannelCount(0, &channels)))
        return Fail(E_INVALIDARG, "the data document has no block " + std::to_string(block));
    // The block is as long as its longest channel: counts of 1000, 4000 and 2500 give 4000.
    // Channels whose count cannot be had are passed over, and if none has one the length is 0.
    for (LONG c = 0; c < channels; ++c) {
        LONG n = 0;
        if (SUCCEEDED(document_->GetSampleCount(record, c, &n)))
            *count = std::max(*count, n);
    }
    return Succeed();
}

STDMETHODIMP ChannelCalcHost::OpenBlock(LONG block, ISampleStream** samples)
{
    if (samples == nullptr)
        return E_POINTER;
    *samples = nullptr;
    if (!calculation_ || document_ == nullptr)
        return Fail(E_UNEXPECTED, "the channel has no calculation yet (Compute comes first)");
    if (expression_.empty())
        return Fail(E_UNEXPECTED, "the channel has no expression yet");
    if (!expressionError_.empty())
        return Fail(E_INVALIDARG, expressionError_);
    const std::string where = "channel " + std::to_string(channel_) + ", block " + std::to_string(block) + ": ";
    LONG record = 0;
    double dt = 0.0;
    LONG channels = 0;
    if (FAILED(document_->GetRecordOfBlock(block, &record)) || FAILED(document_->GetSampleInterval(record, &dt)) ||
        FAILED(document_->GetChannelCount(0, &channels)))
        return Fail(E_INVALIDARG, where + "the data document has no such block");

    // The block's channels are the calculation's inputs Ch1, Ch2, ...
    std::vector<KVT::COMPtr<ISampleStream>> readers(static_cast<std::size_t>(channels));
    // Begin gets bare pointers, while readers keeps the references until this method returns,
    // after End. A channel that cannot be opened stays null at its own index, so the later
    // channels keep their numbers.
    std::vector<IUnknown*> inputs(static_cast<std::size_t>(channels), nullptr);
    for (LONG c = 0; c < channels; ++c) {
        ISampleStream* reader = nullptr;
        if (SUCCEEDED(document_->OpenReader(PlexaData::FormatFloatSamples, 0, static_cast<ULONG>(block),
                                            PlexaData::NoLengthLimit, PlexaData::DefaultReadOptions, c, 0,
                                            &reader)) &&
            reader != nullptr) {
            readers[static_cast<std::size_t>(c)].Attach(reader);
            inputs[static_cast<std::size_t>(c)] = reader;
        }
    }
    // A failed Begin is not followed by End; once it has succeeded, each return below comes after
    // End.
    const HRESULT begun = calculation_->Begin(block, channels, inputs.data(), document_, dt, 0);
    if (FAILED(begun))
        return Fail(begun, where + CalculationError(Hex(begun)));
    KVT::COMPtr<ISampleStream> output = KVT::QueryAs<ISampleStream>(calculation_.Get(), IID_ISampleStream);
    if (!output) {
        calculation_->End();
        return Fail(E_NOINTERFACE, where + "the calculation has no output stream");
    }
    std::vector<float> values;
    try {
        for (;;) {
            const std::size_t at = values.size();
            // The vector grows by a full chunk, is filled in place and cut back to what was read,
            // a negative count being taken as 0. A block of 10000 samples takes reads of 4096,
            // 4096 and 1808, and the short one ends the loop; one of exactly 8192 needs a third
            // read that yields 0.
            values.resize(at + ReadChunk);
            LONG read = 0;
            const HRESULT hr = output->Read(ReadChunk, values.data() + at, &read);
            values.resize(at + static_cast<std::size_t>(std::max<LONG>(read, 0)));
            if (FAILED(hr)) {
                // The text is fetched before End, while the failed read is still the calculation's
                // last operation.
                const std::string text = CalculationError(Hex(hr));
                calculation_->End();
                return Fail(hr, where + text);
            }
            if (read < ReadChunk)
                break;
        }
    } catch (const std::bad_alloc&) {
        calculation_->End();
        return Fail(E_OUTOFMEMORY, where + "out of memory");
    }
    calculation_->End();
    auto* stream = new (std::nothrow) BlockSampleStream(std::move(values));
    if (stream == nullptr)
        return Fail(E_OUTOFMEMORY, where + "out of memory");
    *samples = stream;
    return Succeed();
}

STDMETHODIMP ChannelCalcHost::GetUnits(LONG_PTR, LONG_PTR, LONG_PTR, IPlexaUnits** units)
{
    if (units != nullptr)
        *units = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP ChannelCalcHost::GetDependency(LONG, ULONG, LONG_PTR, LONG_PTR, ULONG* dependency)
{
    if (dependency == nullptr)
        return E_POINTER;
    *dependency = 0;
    return S_OK;
}

STDMETHODIMP ChannelCalcHost::GetFlags(ULONG* flags)
{
    if (flags == nullptr)
        return E_POINTER;
    *flags = CHANNELCALC_FLAGS;
    return S_OK;
}

STDMETHODIMP ChannelCalcHost::Reserved8(LONG_PTR, LONG* out)
{
    if (out != nullptr)
        *out = 0;
    return E_NOTIMPL;
}

// --- IChannelCalcHolder ---

STDMETHODIMP ChannelCalcHost::GetExpression(KVT::IKVTString** expression)
{
    if (expression == nullptr)
        return E_POINTER;
    *expression = KVT::String(expression_.c_str()).NewReference();
    return S_OK;
}

STDMETHODIMP ChannelCalcHost::GetOutputRange(double* pair)
{
    if (pair == nullptr)
        return E_POINTER;
    pair[0] = pair_[0];
    pair[1] = pair_[1];
    return S_OK;
}

STDMETHODIMP ChannelCalcHost::GetCalculationClassId(HostId* classId)
{
    if (classId == nullptr)
        return E_POINTER;
    *classId = classId_;
    return classId_ != 0 ? S_OK : S_FALSE;
}

// --- IHostCalcErrorInfo ---

STDMETHODIMP ChannelCalcHost::GetErrorText(KVT::IKVTString** text)
{
    if (text == nullptr)
        return E_POINTER;
    *text = KVT::String(platform::Utf8ToWide(error_).c_str()).NewReference();
    // A string is handed out even when there is no failure; it is then empty, and S_FALSE tells it
    // apart from a real message.
    return error_.empty() ? S_FALSE : S_OK;
}

// --- ChannelCalcHostClass ---

STDMETHODIMP ChannelCalcHostClass::QueryInterface(REFIID iid, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    // Both bases contain an IUnknown, so the cast has to choose one; choosing the same one each
    // time gives the object a single COM identity.
    if (iid == IID_IUnknown || iid == IID_IHFWClassObject)
        *out = static_cast<IHFWClassObject*>(this);
    else if (iid == IID_IClassFactory)
        *out = static_cast<IClassFactory*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ChannelCalcHostClass::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refCount_)); }

STDMETHODIMP_(ULONG) ChannelCalcHostClass::Release()
{
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

STDMETHODIMP ChannelCalcHostClass::GetTypeId(HostId* typeId)
{
    if (typeId == nullptr)
        return E_POINTER;
    *typeId = typeId_;
    return S_OK;
}

STDMETHODIMP ChannelCalcHostClass::GetCategory(const GUID** category)
{
    if (category == nullptr)
        return E_POINTER;
    *category = &HostCalcCategory;
    return S_OK;
}

STDMETHODIMP ChannelCalcHostClass::GetName(BSTR* name)
{
    if (name == nullptr)
        return E_POINTER;
    *name = SysAllocString(L"Channel calculation host object");
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP ChannelCalcHostClass::IsCategory(const GUID* category)
{
    return category != nullptr && (category == &HostCalcCategory || *category == HostCalcCategory) ? S_OK
                                                                                                   : S_FALSE;
}

STDMETHODIMP ChannelCalcHostClass::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // COM's aggregation rule: the outer object must receive the non-delegating IUnknown, as the
    // other interfaces already delegate to it.
    if (outer != nullptr && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    auto* host = new (std::nothrow) ChannelCalcHost(outer);
    if (host == nullptr)
        return E_OUTOFMEMORY;
    // The new host starts with count 1 and a successful query makes it 2, so the release below
    // leaves 1 for the caller. After a failed query that release brings it to 0 and deletes the
    // host.
    const HRESULT hr = host->NonDelegatingUnknown()->QueryInterface(iid, object);
    host->NonDelegatingUnknown()->Release(); // the creation reference
    return hr;
}

STDMETHODIMP ChannelCalcHostClass::LockServer(BOOL) { return S_OK; }

} // namespace hostcalc
