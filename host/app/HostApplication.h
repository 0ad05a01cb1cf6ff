// The host application object (CLSID_HostApplication): main window, user-interface language, settings,
// print service, help requests, the pre-release-notice switch and, through QueryInterface, the display
// settings.
#pragma once

#include "host/framework/HostObject.h"
#include "platform/hostsdk/HostApplication.h"

#include <string>
#include <vector>

class HostPrintService;
class HostSettings;

class HostApplication final : public HostObject<IHostApplication, IHostDisplaySettings> {
public:
    struct HelpRequest {
        std::wstring topic;
        std::wstring book;
    };

    HostApplication();

    // The host's side: what the application object answers.
    void SetMainWindow(HWND window) noexcept { mainWindow_ = window; }
    // The user-interface language: the host setting HostSettings::UILanguageKey.
    void SetUILanguage(LANGID language);
    void SetShowPreReleaseNotice(bool show) noexcept { showNotice_ = show; }
    // Help topics asked for, oldest first.
    const std::vector<HelpRequest>& HelpRequests() const noexcept { return helpRequests_; }
    HostSettings& Settings() noexcept { return *settings_; }
    // The print service: the host opens the run's PDF and the preview folder here.
    HostPrintService& PrintService() noexcept { return *printService_; }

    // IHostApplication
    STDMETHODIMP GetMainWindow(HWND* window) override;
    STDMETHODIMP GetPrintService(IHostPrintService** service) override;
    STDMETHODIMP ShowHelp(LPCOLESTR topic, LPCOLESTR book) override;
    STDMETHODIMP GetUILanguage(LANGID* language) override;
    STDMETHODIMP GetSettings(IHostSettings** settings) override;
    STDMETHODIMP GetShowPreReleaseNotice(VARIANT_BOOL* show) override;

    // IHostDisplaySettings: the colour of a colour number from the host's table of 16 (numbers wrap
    // round); E_INVALIDARG and 0 for a negative number.
    STDMETHODIMP GetColor(LONG index, COLORREF* color) override;

#define HOST_APPLICATION_RESERVED(n) \
    STDMETHODIMP Reserved##n() override { return E_NOTIMPL; }
    HOST_APPLICATION_RESERVED(3)
    HOST_APPLICATION_RESERVED(4)
    HOST_APPLICATION_RESERVED(5)
    HOST_APPLICATION_RESERVED(6)
    HOST_APPLICATION_RESERVED(7)
    HOST_APPLICATION_RESERVED(8)
    HOST_APPLICATION_RESERVED(9)
    HOST_APPLICATION_RESERVED(11)
    HOST_APPLICATION_RESERVED(12)
    HOST_APPLICATION_RESERVED(13)
    HOST_APPLICATION_RESERVED(14)
    HOST_APPLICATION_RESERVED(15)
    HOST_APPLICATION_RESERVED(16)
    HOST_APPLICATION_RESERVED(17)
    HOST_APPLICATION_RESERVED(18)
    HOST_APPLICATION_RESERVED(19)
    HOST_APPLICATION_RESERVED(22)
    HOST_APPLICATION_RESERVED(23)
    HOST_APPLICATION_RESERVED(24)
    HOST_APPLICATION_RESERVED(25)
    HOST_APPLICATION_RESERVED(26)
    HOST_APPLICATION_RESERVED(27)
    HOST_APPLICATION_RESERVED(28)
    HOST_APPLICATION_RESERVED(29)
    HOST_APPLICATION_RESERVED(30)
    HOST_APPLICATION_RESERVED(31)
    HOST_APPLICATION_RESERVED(32)
    HOST_APPLICATION_RESERVED(35)
    HOST_APPLICATION_RESERVED(36)
    HOST_APPLICATION_RESERVED(37)
    HOST_APPLICATION_RESERVED(38)
    HOST_APPLICATION_RESERVED(39)
    HOST_APPLICATION_RESERVED(40)
    HOST_APPLICATION_RESERVED(41)
    HOST_APPLICATION_RESERVED(42)
#undef HOST_APPLICATION_RESERVED

private:
    ~HostApplication() override;
    void* Find(REFIID iid) override;

    HWND mainWindow_ = nullptr;
    bool showNotice_ = false;
    HostSettings* settings_;
    HostPrintService* printService_;
    std::vector<HelpRequest> helpRequests_;
};
