/*
 * Fills float buffers from a COM sample stream and turns its HRESULT failures into CalcError
 * messages that carry the input's number. The constructor asks once for the 64-bit seek interface,
 * and Rewind chooses its way back by whether that was found. Read and Rewind throw on failure,
 * while IsComplete answers true instead.
 */
#include "host/calc/StreamSource.h"

#include "host/calc/CalcError.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace hostcalc {

namespace {

std::string HResultText(HRESULT hr)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
    return buffer;
}

} // namespace

CalcError InputReadError(int index, HRESULT hr)
{
    return CalcError("input " + std::to_string(index) + " failed to read (" + HResultText(hr) + ")", hr);
}

StreamSource::StreamSource(ISampleStream* stream, int index) : stream_(stream), index_(index)
{
    // QueryInterface returns a pointer that already carries a reference, so it is attached rather
    // than counted again. Without the interface seek_ stays empty.
    void* seek = nullptr;
    if (SUCCEEDED(stream->QueryInterface(IID_ISampleSeek64, &seek)) && seek != nullptr)
        seek_.Attach(static_cast<ISampleSeek64*>(seek));
}

std::size_t StreamSource::Read(float* out, std::size_t count)
{
    std::size_t total = 0;
    while (total < count) {
        const auto want = static_cast<LONG>(std::min<std::size_t>(count - total, LONG_MAX));
        LONG read = 0;
        const HRESULT hr = stream_->Read(want, out + total, &read);
        if (FAILED(hr))
            throw InputReadError(index_, hr);
        // A count outside 0 to want would carry the write position out of the caller's buffer.
        if (read < 0 || read > want)
            throw CalcError("input " + std::to_string(index_) + " reported " + std::to_string(read) +
                                " samples read for " + std::to_string(want) + " asked",
                            E_UNEXPECTED);
        total += static_cast<std::size_t>(read);
        // A short read, zero included, ends the call; the loop goes round again only for requests
        // above LONG_MAX.
        if (read < want)
            break;
    }
    return total;
}

bool StreamSource::IsComplete()
{
    VARIANT_BOOL complete = VARIANT_TRUE;
    if (FAILED(stream_->IsComplete(&complete)))
        return true;
    return complete != VARIANT_FALSE;
}

void StreamSource::Rewind()
{
    HRESULT hr = S_OK;
    if (seek_) {
        hr = seek_->Seek(0);
    } else {
        LONG position = 0;
        hr = stream_->GetPosition(&position);
        if (SUCCEEDED(hr) && position > 0) {
            LONG moved = 0;
            // The distance is signed: from position 500 the stream is asked for -500, and a move
            // of another length counts as a failure.
            hr = stream_->Skip(-position, &moved);
            if (SUCCEEDED(hr) && moved != -position)
                hr = E_FAIL;
        }
    }
    if (FAILED(hr))
        throw CalcError("input " + std::to_string(index_) + " cannot move back to the block start (" +
                            HResultText(hr) + ")",
                        hr);
}

} // namespace hostcalc
