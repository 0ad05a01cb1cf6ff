/*
 * Runs one channel calculation for the host: the expression text becomes a tree, the tree becomes
 * a filter over the block's inputs, and the samples are read from that filter. SetParameters must
 * succeed before Begin, and Begin before reading or moving; End drops the block but keeps the
 * expression, so Begin can follow again. Exceptions of type CalcError and bad_alloc are turned
 * into HRESULTs at the interface methods, with a text kept in error_ for GetErrorText. Reading and
 * moving share the position of the one filter.
 */
#include "host/calc/HostCalculation.h"

#include "core/String.h"
#include "host/calc/CalcError.h"
#include "host/calc/EventInterpStage.h"
#include "host/calc/ExpressionParser.h"
#include "host/calc/StoredSource.h"
#include "host/recording/SampleStream.h"
#include "platform/hostsdk/DataDocument.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <climits>
#include <new>

#include <utility>

namespace hostcalc {

HostCalculation::HostCalculation(IUnknown* dataDocument) : dataDocument_(dataDocument) {}

// Searches the tree depth first and stops at the first event call. Begin uses the answer twice:
// event calls need a data document, and they keep the filter on the caller's thread.
bool HostCalculation::HasEvents(const ExpressionNode& node)
{
    if (node.IsEventCall())
        return true;
    for (const ExpressionNode& argument : node.arguments)
        if (HasEvents(argument))
            return true;
    return false;
}

// Looks each function name up once and keeps it in events_, but checks the parameters of every
// call, since two calls of one function may differ in them. Begin relies on every event name of
// the expression being in the map.
void HostCalculation::ResolveEvents(const ExpressionNode& node)
{
    if (node.IsEventCall()) {
        auto it = events_.find(node.name);
        if (it == events_.end())
            it = events_.emplace(node.name, EventFunction::Find(node.name)).first;
        it->second.CheckParameters(node);
    }
    for (const ExpressionNode& argument : node.arguments)
        ResolveEvents(argument);
}

namespace {

// The data document of Begin's context, else the calculation's own; null when neither is one.
IPlexaDataDocument* FindDataDocument(IUnknown* context, IUnknown* own)
{
    // The context is asked first, so a document given to Begin takes precedence over the one given
    // at construction.
    for (IUnknown* candidate : {context, own}) {
        void* found = nullptr;
        if (candidate != nullptr && SUCCEEDED(candidate->QueryInterface(IID_IPlexaDataDocument, &found)) &&
            found != nullptr) {
            auto* document = static_cast<IPlexaDataDocument*>(found);
            document->Release(); // the caller's document outlives the block
            return document;
        }
    }
    return nullptr;
}

// Samples of the block: its longest channel.
std::size_t BlockLength(IPlexaDataDocument* document, LONG block)
{
    LONG record = 0;
    LONG channels = 0;
    if (FAILED(document->GetRecordOfBlock(block, &record)))
        throw CalcError("the data document has no block " + std::to_string(block));
    if (FAILED(document->GetChannelCount(0, &channels)))
        throw CalcError("the data document cannot count its channels");
    std::size_t length = 0;
    // A channel whose count cannot be read, or is not positive, is passed over: counts of 1000,
    // 4000 and one failure give 4000. Without a usable channel the length is 0.
    for (LONG c = 0; c < channels; ++c) {
        LONG count = 0;
        if (SUCCEEDED(document->GetSampleCount(record, c, &count)) && count > 0)
            length = std::max(length, static_cast<std::size_t>(count));
    }
    return length;
}

} // namespace

HostCalculation::~HostCalculation() { End(); }

namespace {

std::vector<std::string>& RefusedCalculations()
{
    // The list is allocated once and never destroyed, so it can still be used while other static
    // objects are being destroyed at exit.
    static auto* refused = new std::vector<std::string>;
    return *refused;
}

} // namespace

std::vector<std::string> TakeRefusedCalculations() { return std::exchange(RefusedCalculations(), {}); }

// Records the text and passes the code through, so a caller can fail in one return statement.
HRESULT HostCalculation::Fail(HRESULT code, const std::string& text)
{
    error_ = text;
    return code;
}

// Clears the text of an earlier failure. The code is passed through because a success may also be
// S_FALSE, for instance after a short read.
HRESULT HostCalculation::Succeed(HRESULT code)
{
    error_.clear();
    return code;
}

// filter_ is the mark of a begun block: Begin sets it as its last step and End clears it.
HRESULT HostCalculation::CheckBegun()
{
    if (filter_ == nullptr)
        return Fail(E_UNEXPECTED, "the calculation has not begun");
    return S_OK;
}

STDMETHODIMP HostCalculation::SetParameters(KVT::IKVTString* expression, ULONG* flags)
{
    if (flags != nullptr)
        *flags = 0;
    if (expression == nullptr)
        return Fail(E_POINTER, "no expression text");
    KVT::String text;
    text.CopyFrom(expression);
    try {
        ExpressionNode parsed = ExpressionParser::Parse(text.c_str());
        // New parameters end a block that is still open, so Begin has to be called again before
        // the next read.
        End();
        expression_.reset();
        events_.clear();
        ResolveEvents(parsed);
        // The expression is stored only after all its event calls are resolved, so Begin never
        // meets one whose functions are not in events_.
        expression_ = std::move(parsed);
        return Succeed();
    } catch (const CalcError& e) {
        // A refused text leaves no expression at all: a later Begin fails with E_UNEXPECTED and
        // does not run the previous one.
        expression_.reset();
        End();
        return Fail(e.Code(), e.what());
    } catch (const std::bad_alloc&) {
        expression_.reset();
        End();
        return Fail(E_OUTOFMEMORY, "out of memory");
    }
}

STDMETHODIMP HostCalculation::Begin(LONG block, LONG inputCount, IUnknown** inputs, IUnknown* context,
                                    double sampleInterval, LONG)
{
    // Ending first lets Begin be called twice in a row. It also means that a refused Begin leaves
    // no block open, not even the former one.
    End();
    if (!expression_)
        return Fail(E_UNEXPECTED, "Begin without an expression: SetParameters comes first");
    if (inputCount < 0)
        return Fail(E_INVALIDARG, "negative input count " + std::to_string(inputCount));
    if (inputCount > 0 && inputs == nullptr)
        return Fail(E_POINTER, "no input array for " + std::to_string(inputCount) + " inputs");
    // The highest channel number decides, not how many channels are used: Abs(Ch3) needs three
    // inputs, and with two it is refused. Inputs beyond the highest are neither examined nor kept.
    const int needed = ChannelFilter::HighestChannel(*expression_);
    if (inputCount < needed)
        return Fail(E_INVALIDARG, "the expression reads Ch" + std::to_string(needed) + " but Begin gave " +
                                      std::to_string(inputCount) + (inputCount == 1 ? " input" : " inputs"));
    try {
        for (int k = 0; k < needed; ++k) {
            void* found = nullptr;
            if (inputs[k] == nullptr || FAILED(inputs[k]->QueryInterface(IID_ISampleStream, &found)))
                found = nullptr;
            KVT::COMPtr<ISampleStream> stream;
            stream.Attach(static_cast<ISampleStream*>(found));
            if (!stream) {
                End();
                return Fail(E_INVALIDARG, "input " + std::to_string(k + 1) + " is not a sample stream");
            }
            inputs_.push_back(std::move(stream));
        }
        // Inputs that are closed channels made on demand are read directly, and the filter may run ahead of the reader.
        const bool events = HasEvents(*expression_);
        // Running ahead needs all three conditions: no event calls, at least one input, and fixed
        // samples for every input. A single input without them sends all inputs through their
        // streams on the caller's thread.
        bool ahead = !events && needed > 0;
        std::vector<std::shared_ptr<const hostrec::OnDemandSignal>> fixed;
        for (const auto& stream : inputs_) {
            const auto* reader = dynamic_cast<const hostrec::SampleStream*>(stream.Get());
            // A null is stored for an input without fixed samples, so that fixed and inputs_ keep
            // the same indices.
            fixed.push_back(reader != nullptr ? reader->FixedSamples() : nullptr);
            ahead = ahead && fixed.back() != nullptr;
        }
        std::vector<SampleSource*> channels;
        for (std::size_t k = 0; k < inputs_.size(); ++k) {
            const int index = static_cast<int>(k) + 1;
            std::unique_ptr<SampleSource> source;
            if (ahead)
                source = std::make_unique<StoredSource>(std::move(fixed[k]), index);
            else
                source = std::make_unique<StreamSource>(inputs_[k].Get(), index);
            source->Rewind();
            // The filter gets plain pointers while sources_ owns the objects. Moving the
            // unique_ptr into the vector does not move the source, so the pointer stays valid
            // until End.
            channels.push_back(source.get());
            sources_.push_back(std::move(source));
        }
        EventStageFactory eventStages;
        if (events) {
            IPlexaDataDocument* document = FindDataDocument(context, dataDocument_);
            if (document == nullptr) {
                End();
                return Fail(E_INVALIDARG, "eventinterp needs a data document: Begin's context is none");
            }
            const std::size_t length = BlockLength(document, block);
            eventStages = [this, document, block, length, sampleInterval](const ExpressionNode& call) {
                // The lookup cannot miss, because SetParameters stored the expression only after
                // ResolveEvents had entered its names.
                const EventFunction& function = events_.at(call.name);
                return std::make_unique<EventInterpStage>(function.Create(document, call.parameterText), block,
                                                          length, document, sampleInterval,
                                                          platform::WideToUtf8(function.Name()));
            };
        }
        // Constructing the pipeline may start the worker at once, so the sources must be complete
        // by this point.
        filter_ = std::make_unique<FilterPipeline>(
            std::make_unique<ChannelFilter>(*expression_, sampleInterval, channels, std::move(eventStages)), ahead);
        return Succeed();
    } catch (const CalcError& e) {
        End();
        // Keeps the first 16 refusals until TakeRefusedCalculations empties the list. Only
        // failures thrown as CalcError get here; the argument checks above return without being
        // listed.
        if (RefusedCalculations().size() < 16)
            RefusedCalculations().push_back(e.what());
        return Fail(e.Code(), e.what());
    } catch (const std::bad_alloc&) {
        End();
        return Fail(E_OUTOFMEMORY, "out of memory");
    }
}

STDMETHODIMP HostCalculation::End()
{
    // The order matters: destroying the filter joins its worker, which may still be reading the
    // sources, and the sources in turn were made from the streams in inputs_. With no block open
    // all three steps do nothing.
    filter_.reset();
    sources_.clear();
    inputs_.clear();
    return S_OK;
}

STDMETHODIMP HostCalculation::Read(LONG count, float* buffer, LONG* read)
{
    if (read == nullptr)
        return E_POINTER;
    *read = 0;
    if (count < 0)
        return Fail(E_INVALIDARG, "negative sample count " + std::to_string(count));
    if (count > 0 && buffer == nullptr)
        return E_POINTER;
    if (const HRESULT hr = CheckBegun(); FAILED(hr))
        return hr;
    try {
        const std::size_t n = filter_->Read(buffer, static_cast<std::size_t>(count));
        *read = static_cast<LONG>(n);
        // A short read is a success with S_FALSE: asking for 1000 samples with 400 left gives 400
        // in read. A count of 0 gives S_OK and may come with a null buffer.
        return Succeed(n == static_cast<std::size_t>(count) ? S_OK : S_FALSE);
    } catch (const CalcError& e) {
        return Fail(e.Code(), e.what());
    } catch (const std::bad_alloc&) {
        return Fail(E_OUTOFMEMORY, "out of memory");
    }
}

// Shared by Skip and Seek, which must have passed CheckBegun, as filter_ is used unchecked. After
// a failure reached holds the position where the filter now stands, which need not be the one it
// started from.
HRESULT HostCalculation::MoveTo(std::int64_t position, std::int64_t& reached)
{
    reached = filter_->Position();
    try {
        reached = filter_->Seek(position);
        return Succeed(reached == position ? S_OK : S_FALSE);
    } catch (const CalcError& e) {
        reached = filter_->Position();
        return Fail(e.Code(), e.what());
    } catch (const std::bad_alloc&) {
        reached = filter_->Position();
        return Fail(E_OUTOFMEMORY, "out of memory");
    }
}

STDMETHODIMP HostCalculation::Skip(LONG count, LONG* skipped)
{
    if (skipped == nullptr)
        return E_POINTER;
    *skipped = 0;
    if (const HRESULT hr = CheckBegun(); FAILED(hr))
        return hr;
    const std::int64_t from = filter_->Position();
    // The sum is formed in 64 bits and stops at the block start: from position 100 a count of -250
    // gives target 0, skipped becomes -100, and the result is S_FALSE.
    const std::int64_t target = std::max<std::int64_t>(0, from + count);
    std::int64_t reached = from;
    HRESULT hr = MoveTo(target, reached);
    *skipped = static_cast<LONG>(reached - from);
    if (hr == S_OK && target != from + count)
        hr = S_FALSE; // stopped at the block start
    return hr;
}

STDMETHODIMP HostCalculation::Seek(LONGLONG position)
{
    if (position < 0)
        return Fail(E_INVALIDARG, "negative position " + std::to_string(position));
    if (const HRESULT hr = CheckBegun(); FAILED(hr))
        return hr;
    std::int64_t reached = 0;
    // The reached position is dropped here; after S_FALSE the caller can ask GetPosition where the
    // calculation stands.
    return MoveTo(position, reached);
}

STDMETHODIMP HostCalculation::GetPosition(LONG* position)
{
    if (position == nullptr)
        return E_POINTER;
    *position = 0;
    if (const HRESULT hr = CheckBegun(); FAILED(hr))
        return hr;
    *position = static_cast<LONG>(std::min<std::int64_t>(filter_->Position(), LONG_MAX));
    return S_OK;
}

STDMETHODIMP HostCalculation::IsComplete(VARIANT_BOOL* complete)
{
    if (complete == nullptr)
        return E_POINTER;
    *complete = VARIANT_FALSE;
    if (const HRESULT hr = CheckBegun(); FAILED(hr))
        return hr;
    // The output's length is final once every input's is.
    for (const auto& stream : inputs_) {
        // Only an input that answers VARIANT_FALSE keeps the result false. inputs_ holds just the
        // inputs the expression needs, so an expression without channels is complete at once.
        VARIANT_BOOL inputComplete = VARIANT_TRUE;
        if (SUCCEEDED(stream->IsComplete(&inputComplete)) && inputComplete == VARIANT_FALSE)
            return S_OK;
    }
    *complete = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP HostCalculation::Clone(ISampleStream** stream)
{
    if (stream != nullptr)
        *stream = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP HostCalculation::GetErrorText(KVT::IKVTString** text)
{
    if (text == nullptr)
        return E_POINTER;
    // The message belongs to the last call that went through Fail or Succeed, and reading it does
    // not clear it. With no failure recorded the caller gets an empty string and S_FALSE.
    const KVT::String message(platform::Utf8ToWide(error_).c_str());
    *text = message.NewReference();
    return error_.empty() ? S_FALSE : S_OK;
}


} // namespace hostcalc
