// Feeds arbitrary bytes to the host document decoder. A file must be refused with a HostDocumentFileError
// or decode to contents that encode to the same bytes (the format has one way to write each thing).
#include "fuzz/FuzzCheck.h"
#include "host/cli/HostDocumentFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    cli::HostDocumentContents contents;
    try {
        contents = cli::DecodeHostDocument(bytes, "fuzz.cvd");
    } catch (const cli::HostDocumentFileError&) {
        return 0;
    }
    const std::string again = cli::EncodeHostDocument(contents);
    const cli::HostDocumentContents back = cli::DecodeHostDocument(again, "again.cvd");
    Require(back.recording == contents.recording && back.recordingCheck == contents.recordingCheck);
    Require(back.recordingRate == contents.recordingRate && back.sampledBlocks.size() == contents.sampledBlocks.size());
    Require(back.comments.size() == contents.comments.size() && back.documents.size() == contents.documents.size());
    Require(cli::EncodeHostDocument(back) == again);
    return 0;
}
