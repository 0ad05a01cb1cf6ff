// The online-data sink. The host registers it while the document lives; the analysis while sampling is
// built on these calls later, until then they only keep the sampling state.
#include "document/ECGDoc.h"

STDMETHODIMP ECGDoc::QueryStartSampling(KVT::IKVTString** message, VARIANT_BOOL* mayStart)
{
    if (message != nullptr)
        *message = nullptr;
    if (mayStart == nullptr)
        return E_POINTER;
    *mayStart = VARIANT_TRUE;
    return S_OK;
}

STDMETHODIMP ECGDoc::SamplingStarted(LONG)
{
    sampling = true;
    return S_OK;
}

STDMETHODIMP ECGDoc::BlockStarted(LONG, LONG, double, LONG, LONG, LONG, LONG, LONG, LONG, LONG, SHORT channelInBlock)
{
    onlineBlockOpen = true;
    channelInBlock_ = channelInBlock != 0;
    samplesInBlock_ = 0;
    return S_OK;
}

STDMETHODIMP ECGDoc::DataAdded(LONG count)
{
    samplesInBlock_ += count;
    samplesSinceReset_ += count;
    return S_OK;
}

STDMETHODIMP ECGDoc::BlockEnded(LONG, LONG)
{
    onlineBlockOpen = false;
    return S_OK;
}

STDMETHODIMP ECGDoc::SamplingStopped(LONG)
{
    sampling = false;
    onlineBlockOpen = false;
    return S_OK;
}

STDMETHODIMP ECGDoc::SamplingStatus(HRESULT) { return S_OK; }

STDMETHODIMP ECGDoc::ResetAddedCount(LONG)
{
    samplesSinceReset_ = 0;
    return S_OK;
}

STDMETHODIMP ECGDoc::GetUpdateInterval(LONG* milliseconds)
{
    if (milliseconds == nullptr)
        return E_POINTER;
    *milliseconds = 0;
    return E_NOTIMPL;
}

STDMETHODIMP ECGDoc::GetSinkChannelMask(LONG, LONG, LONG, LONG* mask)
{
    if (mask == nullptr)
        return E_POINTER;
    *mask = 0;
    return E_NOTIMPL;
}
