// Persistence interfaces: IPersist, IPersistStream and IPersistStreamInit.
#pragma once

#include "platform/com/Stream.h"

inline constexpr IID IID_IPersist = "{0000010C-0000-0000-C000-000000000046}"_guid;
inline constexpr IID IID_IPersistStream = "{00000109-0000-0000-C000-000000000046}"_guid;
inline constexpr IID IID_IPersistStreamInit = "{7FD52380-4E07-101B-AE2D-08002B2EC713}"_guid;

struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) PURE;
};

struct IPersistStream : public IPersist {
    // S_OK means there are unsaved changes and S_FALSE means there are none; both are success
    // codes, so compare with S_OK rather than using SUCCEEDED.
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(IStream* pStm) PURE;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) PURE;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) PURE;
};

// IPersistStream's slots followed by InitNew; derived from IPersist, not from IPersistStream.
struct IPersistStreamInit : public IPersist {
    // After IUnknown (0-2) and GetClassID (3), these four must stay in slots 4-7 to match
    // IPersistStream, which puts InitNew in slot 8.
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(IStream* pStm) PURE;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) PURE;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) PURE;
    STDMETHOD(InitNew)() PURE;
};
using LPPERSISTSTREAMINIT = IPersistStreamInit*;
