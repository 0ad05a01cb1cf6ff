// A wide output stream whose result is a KVT::String.
#pragma once

#include "core/String.h"
#include "core/StringStreamBuf.h"

#include <ostream>

namespace KVT {

class OStringStream : public std::wostream {
public:
    OStringStream() : std::wostream(nullptr) { rdbuf(&m_buf); }

    // The text written so far; shares the stream's block.
    String str() { return m_buf.str(); }

private:
    StringStreamBuf m_buf;
};

} // namespace KVT
