// IRecordDataPixMap: positions along a grid's rows laid out as records in sections with gaps between them.
//
// Slots the table framework does not use answer E_NOTIMPL; 32 to 34 answer S_OK. Positions are row
// positions relative to the grid's first data row.
#pragma once

#include "platform/com/Unknown.h"

#include <cstdint>

inline constexpr IID IID_IRecordDataPixMap = "{49896434-BD68-40F9-AB75-7892BDE78CF3}"_guid;

// A position inside a section: the offset from the section's first record (negative inside its gap).
struct PixSectionPos {
    int64_t offset = 0;
    int32_t section = 0;
};

// A record of a section.
struct PixRecordPos {
    int32_t record = 0;
    int32_t section = 0;
};

struct IRecordDataPixMap : public IUnknown {
    STDMETHOD(SetAnchor)(int value) PURE;                                                // 3
    virtual HRESULT STDMETHODCALLTYPE Slot4() { return E_NOTIMPL; }                      // 4
    virtual HRESULT STDMETHODCALLTYPE Slot5() { return E_NOTIMPL; }                      // 5
    // which 0: gap before the first section, 1: before every later one, 2: a stored value.
    STDMETHOD(SetGap)(int which, int pixels) PURE;                                       // 6
    virtual HRESULT STDMETHODCALLTYPE Slot7() { return E_NOTIMPL; }                      // 7
    STDMETHOD(SetScale)(int64_t numerator, int64_t denominator) PURE;                    // 8
    STDMETHOD(GetScale)(int64_t* numerator, int64_t* denominator) PURE;                  // 9
    virtual HRESULT STDMETHODCALLTYPE Slot10() { return E_NOTIMPL; }                     // 10
    virtual HRESULT STDMETHODCALLTYPE Slot11() { return E_NOTIMPL; }                     // 11
    STDMETHOD(Rebuild)(int ignored) PURE;                                                // 12
    // The arguments are not read.
    STDMETHOD(BeginSectionWalk)(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR,
                                LONG_PTR, LONG_PTR, LONG_PTR) PURE;                      // 13
    virtual HRESULT STDMETHODCALLTYPE Slot14() { return E_NOTIMPL; }                     // 14
    STDMETHOD(EndSectionWalk)(int ignored) PURE;                                         // 15
    // S_OK while walking, S_FALSE (1) otherwise.
    STDMETHOD(GetSectionStart)(int ignored, int64_t* start) PURE;                        // 16
    virtual HRESULT STDMETHODCALLTYPE Slot17() { return E_NOTIMPL; }                     // 17
    STDMETHOD(GetTotalExtent)(int64_t* extent) PURE;                                     // 18
    STDMETHOD(GetSectionCount)(int* count) PURE;                                         // 19
    virtual HRESULT STDMETHODCALLTYPE Slot20() { return E_NOTIMPL; }                     // 20
    // S_FALSE (1) when the position lies outside every section.
    STDMETHOD(PixelToSection)(int64_t position, PixSectionPos* pos, int64_t* sectionEnd) PURE; // 21
    virtual HRESULT STDMETHODCALLTYPE Slot22() { return E_NOTIMPL; }                     // 22
    // S_FALSE (1) and INT64_MIN twice for a section that does not exist.
    STDMETHOD(GetSectionRange)(int section, int64_t* start, int64_t* end) PURE;          // 23
    STDMETHOD(PixelToRecord)(int mode, int64_t position, int64_t* offset, PixRecordPos* record) PURE; // 24
    virtual HRESULT STDMETHODCALLTYPE Slot25() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot26() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot27() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot28() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot29() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot30() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot31() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot32() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE Slot33() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE Slot34() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE Slot35() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot36() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot37() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot38() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot39() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot40() { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE Slot41() { return E_NOTIMPL; }
};

KVT_INTERFACE_ID(IRecordDataPixMap, IID_IRecordDataPixMap);
