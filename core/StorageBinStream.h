// The binary streams over a COM IStream, framed by a 4-byte header (StorageStreamHeader) that carries the
// stream version: AA AA vv 55, written with version 20. Data without the header reads as version 1.
#pragma once

#include "core/BinIStream.h"
#include "core/BinOStream.h"
#include "core/StorageStreamBuf.h"
#include "platform/com/Stream.h"

#include <cstdint>
#include <optional>

namespace KVT {

namespace StorageStreamHeader {
inline constexpr uint32_t Word = 0x5514AAAAu;  // as a little-endian word, version 20
inline constexpr uint32_t Mask = 0xFF00FFFFu;  // the bytes that identify the header
inline constexpr uint32_t Signature = 0x5500AAAAu;
inline constexpr int32_t Version = 20;
inline constexpr int32_t HeaderlessVersion = 1;
inline constexpr size_t Size = 4;
} // namespace StorageStreamHeader

// Writes the header on construction. Status afterwards: good, StatusFailed (the header could not be
// written) or StatusNoBuffer (the stream could not be attached). Call Flush and check it before the
// stream is destroyed: the destructor writes what is left but cannot report a failure.
class StorageBinOStreamLite : public BinOStream {
public:
    explicit StorageBinOStreamLite(IStream* stream);
    ~StorageBinOStreamLite();

    // Drops everything written, cuts the IStream at the start of the frame and writes the header again.
    STDMETHODIMP Restart() override;

private:
    void WriteHeader();

    StorageOutStreamBuf m_buf;
};

// Reads the header on construction and takes the version from it: the header's version byte, 1 for data
// without a header, 0 when the stream could not be attached.
class StorageBinIStreamLite : public BinIStream {
public:
    explicit StorageBinIStreamLite(IStream* stream);
    ~StorageBinIStreamLite();

    std::optional<uint64_t> BytesLeft() override;

private:
    void ReadHeader();

    StorageInStreamBuf m_buf;
};

} // namespace KVT
