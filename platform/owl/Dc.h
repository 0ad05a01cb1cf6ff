// The toolkit's device context: a holder of an HDC that windows hand to their painting code. The
// drawing calls are added over it by the drawing layer.
#pragma once

#include "platform/win32/WinTypes.h"

namespace owl {

class TDC {
public:
    // Holds dc without owning it: the DC belongs to whoever made it (BeginPaint, GetDC, ...).
    explicit TDC(HDC dc) : Handle(dc) {}
    virtual ~TDC() = default;
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    HDC GetHDC() const { return Handle; }
    operator HDC() const { return Handle; }

protected:
    TDC() = default;

    HDC Handle = nullptr;
};

} // namespace owl
