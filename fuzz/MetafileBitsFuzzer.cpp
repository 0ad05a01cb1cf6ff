// Feeds arbitrary bytes to SetMetaFileBitsEx: bits must be refused or read within their bounds, and a
// metafile read from them describes its calls and is deleted cleanly.
#include "platform/gdi/Metafile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(size), data);
    if (metafile != nullptr) {
        platform::DescribeMetafile(metafile);
        if (!DeleteMetaFile(metafile))
            std::abort();
    }
    return 0;
}
