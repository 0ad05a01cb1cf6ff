/*
 * Collects the objects a data document offers and keeps them as borrowed pointers, with the data
 * document itself as the one counted reference. Construction runs in two passes, first the getters
 * and then the interface queries on what they returned. Detach and the destructor share one
 * release path, which may run twice.
 */
#include "hostframework/PlexaChildDocument.h"

#include <utility>

namespace {

// Drops the reference that a host getter handed out: the data document keeps its objects alive.
template <class I>
I* Borrowed(I* object)
{
    // The pointer stays usable after this only because the data document holds its own reference,
    // so borrowed fields are valid no longer than dataDocument_ is held.
    if (object != nullptr)
        object->Release();
    return object;
}

template <class I>
I* BorrowInterface(IUnknown* object, REFIID iid)
{
    void* found = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(iid, &found)))
        return nullptr;
    return Borrowed(static_cast<I*>(found));
}

} // namespace

PlexaChildDocument::PlexaChildDocument(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags)
    : HFWDocument(hostObject, documentClass, flags)
{
    // An early return here leaves the fields of this class at their null initialisers, and the
    // destructor then has nothing to release.
    void* found = nullptr;
    if (hostObject == nullptr || FAILED(hostObject->QueryInterface(IID_IPlexaDataDocument, &found)) ||
        found == nullptr)
        return;
    dataDocument_ = static_cast<IPlexaDataDocument*>(found);

    IPlexaChannelSettings* settings = nullptr;
    dataDocument_->GetChannelSettings(&settings);
    channelSettingsObject_ = Borrowed(settings);
    IPlexaSelectionService* selection = nullptr;
    dataDocument_->GetSelectionService(&selection);
    selectionServiceObject_ = Borrowed(selection);
    IUnknown* object = nullptr;
    dataDocument_->GetHostObject52(&object);
    // Resetting object to null keeps a getter that writes nothing from passing on the previous
    // getter's pointer.
    hostObject52_ = Borrowed(std::exchange(object, nullptr));
    dataDocument_->GetHostObject50(&object);
    hostObject50_ = Borrowed(std::exchange(object, nullptr));
    dataDocument_->GetHostObject51(&object);
    hostObject51_ = Borrowed(std::exchange(object, nullptr));
    IPlexaViewSelection* viewSelection = nullptr;
    dataDocument_->GetViewSelection(&viewSelection);
    viewSelectionObject_ = Borrowed(viewSelection);
    dataDocument_->GetHostObject65(0, &object);
    hostObject65_ = Borrowed(std::exchange(object, nullptr));

    // These queries read the fields filled above, so they must come last; a null source gives a
    // null result.
    selectionService_ = BorrowInterface<IPlexaSelectionService>(selectionServiceObject_, IID_IPlexaSelectionService);
    viewSelection_ = BorrowInterface<IPlexaViewSelection>(viewSelectionObject_, IID_IPlexaViewSelection);
    channelSettings_ = BorrowInterface<IPlexaChannelSettings>(channelSettingsObject_, IID_IPlexaChannelSettings);
}

PlexaChildDocument::~PlexaChildDocument()
{
    ReleaseDataDocument();
}

STDMETHODIMP PlexaChildDocument::Detach()
{
    ReleaseDataDocument();
    return HFWDocument::Detach();
}

void PlexaChildDocument::ReleaseDataDocument() noexcept
{
    // The field is cleared before Release runs, so a later or nested call finds null and does
    // nothing.
    if (dataDocument_ != nullptr)
        std::exchange(dataDocument_, nullptr)->Release();
}
