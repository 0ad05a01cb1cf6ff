// The host's channel calculation: parses an expression, begins it on a block's input streams and serves
// the filtered samples as a sample stream that can be read, skipped and moved (back by computing again
// from the block start, forward by computing). See ChannelFilter.h for the filter. When every input is a
// closed channel made on demand, on file or generated (and no event function reads the data document), the
// filter runs ahead on a worker thread that reads those samples directly (FilterPipeline.h); otherwise, and
// always while a block grows, it runs on the caller's thread as the reader asks.
//
// Failures answer an HRESULT and keep their text for IHostCalcErrorInfo: a refused expression or input
// E_INVALIDARG, a call out of order E_UNEXPECTED, an input stream's failure that stream's code.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "host/calc/ChannelFilter.h"
#include "host/calc/FilterPipeline.h"
#include "host/calc/EventFunction.h"
#include "host/calc/ExpressionNode.h"
#include "host/calc/StreamSource.h"
#include "platform/hostsdk/Calc.h"
#include "platform/hostsdk/SampleStream.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hostcalc {

class HostCalculation final
    : public SimpleUnknownImp4<IHostCalculation, ISampleStream, ISampleSeek64, IHostCalcErrorInfo, 1> {
public:
    // Starts with one reference for the creator. eventinterp reads the data document that Begin's context
    // leads to (IPlexaDataDocument), else dataDocument when it is one; it is not counted.
    explicit HostCalculation(IUnknown* dataDocument);
    ~HostCalculation() override;

    // IHostCalculation
    STDMETHODIMP SetParameters(KVT::IKVTString* expression, ULONG* flags) override;
    STDMETHODIMP Begin(LONG block, LONG inputCount, IUnknown** inputs, IUnknown* context, double sampleInterval,
                       LONG flag) override;
    STDMETHODIMP End() override;

    // ISampleStream: the output.
    STDMETHODIMP Skip(LONG count, LONG* skipped) override;
    STDMETHODIMP GetPosition(LONG* position) override;
    STDMETHODIMP IsComplete(VARIANT_BOOL* complete) override;
    STDMETHODIMP Read(LONG count, float* buffer, LONG* read) override;
    STDMETHODIMP Clone(ISampleStream** stream) override;

    // ISampleSeek64
    STDMETHODIMP Seek(LONGLONG position) override;

    // IHostCalcErrorInfo
    STDMETHODIMP GetErrorText(KVT::IKVTString** text) override;

    // Placeholders of all four interfaces: E_NOTIMPL.

    // The text of the last failure; empty after a success.
    const std::string& ErrorText() const noexcept { return error_; }

private:
    HRESULT Fail(HRESULT code, const std::string& text);
    HRESULT Succeed(HRESULT code = S_OK);
    HRESULT CheckBegun();
    HRESULT MoveTo(std::int64_t position, std::int64_t& reached);

    void ResolveEvents(const ExpressionNode& node);
    static bool HasEvents(const ExpressionNode& node);

    IUnknown* dataDocument_;
    std::optional<ExpressionNode> expression_;
    std::map<std::wstring, EventFunction> events_; // by the name as written
    std::vector<KVT::COMPtr<ISampleStream>> inputs_;      // the streams Begin was given, in use
    std::vector<std::unique_ptr<SampleSource>> sources_; // before filter_: the filter reads them
    std::unique_ptr<FilterPipeline> filter_;
    std::string error_;
};

// The reasons the host gave, since the last call, for calculations it could not begin (a filter the
// recording's rate cannot carry): the module goes on without them, so the host tells the user.
std::vector<std::string> TakeRefusedCalculations();

} // namespace hostcalc
