// The document's IPersistStreamInit: a part of the document (never counted, never deleted by itself) with a
// pointer back to it. The document writes and reads its stream record itself (SaveState, LoadState); this
// object answers the host's persistence calls from the document's switches.
//
// Document needs: bool dirty, attachedToHost, settingsLoaded; AnalysisSettings settings;
// HRESULT SaveState(IStream*, bool clearDirty); LoadState(IStream*) returning HRESULT or nothing. Without
// SaveState and LoadState, Save and Load answer E_NOTIMPL.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "hostframework/HostId.h"
#include "platform/com/Persist.h"

#include <type_traits>

template <class Document>
class PersistStreamSettings final : public NoDeleteUnknownImp1<IPersistStreamInit> {
public:
    explicit PersistStreamSettings(Document& document) noexcept : document_(document) {}

    STDMETHODIMP GetClassID(CLSID* classId) override
    {
        if (classId == nullptr)
            return E_POINTER;
        *classId = ECGDocGUID;
        return S_OK;
    }

    STDMETHODIMP IsDirty() override { return document_.dirty ? S_OK : S_FALSE; }

    // The document reads its record; a damaged record keeps the settings it had and still answers S_OK so
    // that the host goes on loading the rest of its document.
    STDMETHODIMP Load(IStream* stream) override
    {
        if (stream == nullptr)
            return E_POINTER;
        if constexpr (!requires { document_.LoadState(stream); }) {
            return E_NOTIMPL; // a document that does not persist itself yet
        } else {
            document_.settingsLoaded = true;
            if constexpr (std::is_void_v<decltype(document_.LoadState(stream))>) {
                document_.LoadState(stream);
                return S_OK;
            } else {
                return document_.LoadState(stream);
            }
        }
    }

    // A failure leaves the document modified: the host must not take it as saved.
    STDMETHODIMP Save(IStream* stream, BOOL clearDirty) override
    {
        if (stream == nullptr)
            return E_POINTER;
        if constexpr (!requires { document_.SaveState(stream, true); })
            return E_NOTIMPL; // a document that does not persist itself yet
        else
            return document_.SaveState(stream, clearDirty != FALSE);
    }

    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // A document that is neither attached nor loaded has nothing to reset yet.
    STDMETHODIMP InitNew() override
    {
        if (!document_.attachedToHost && !document_.settingsLoaded)
            return S_FALSE;
        document_.settings.SetDefaults();
        return S_OK;
    }

    Document& GetDocument() const noexcept { return document_; }

private:
    Document& document_;
};
