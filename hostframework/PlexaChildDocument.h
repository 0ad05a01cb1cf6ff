// A document that lives in the host's data document: the document base with the data document and the
// host objects reached from it, fetched once at construction.
#pragma once

#include "hostframework/HFWDocument.h"

class PlexaChildDocument : public HFWDocument {
public:
    // Without the data-document interface on hostObject the data-document fields stay null.
    PlexaChildDocument(IUnknown* hostObject, ICustomDocClass* documentClass, ULONG flags);

    // Releases the data document, then detaches the document base.
    STDMETHODIMP Detach() override;

    // The data document (null once detached) and the objects reached from it, all without references.
    IPlexaDataDocument* DataDocument() const noexcept { return dataDocument_; }
    IPlexaChannelSettings* ChannelSettingsObject() const noexcept { return channelSettingsObject_; }
    IPlexaSelectionService* SelectionServiceObject() const noexcept { return selectionServiceObject_; }
    IUnknown* HostObject52() const noexcept { return hostObject52_; }
    IUnknown* HostObject50() const noexcept { return hostObject50_; }
    IUnknown* HostObject51() const noexcept { return hostObject51_; }
    IPlexaViewSelection* ViewSelectionObject() const noexcept { return viewSelectionObject_; }
    IUnknown* HostObject65() const noexcept { return hostObject65_; }
    IPlexaSelectionService* SelectionService() const noexcept { return selectionService_; }
    IPlexaViewSelection* ViewSelection() const noexcept { return viewSelection_; }
    IPlexaChannelSettings* ChannelSettings() const noexcept { return channelSettings_; }

protected:
    ~PlexaChildDocument() override;

private:
    void ReleaseDataDocument() noexcept;

    IPlexaDataDocument* dataDocument_ = nullptr;
    IPlexaChannelSettings* channelSettingsObject_ = nullptr;
    IPlexaSelectionService* selectionServiceObject_ = nullptr;
    IUnknown* hostObject52_ = nullptr;
    IUnknown* hostObject50_ = nullptr;
    IUnknown* hostObject51_ = nullptr;
    IPlexaViewSelection* viewSelectionObject_ = nullptr;
    IUnknown* hostObject65_ = nullptr;
    IPlexaSelectionService* selectionService_ = nullptr;
    IPlexaViewSelection* viewSelection_ = nullptr;
    IPlexaChannelSettings* channelSettings_ = nullptr;
};
