/*
 * Answers questions about the host from a few fields and two reference-counted helpers, the
 * settings store and the print service. The host fills these in through the setters in the header,
 * and the interface methods hand them out. The user-interface language has no field of its own but
 * lives in the settings store.
 */
#include "host/app/HostApplication.h"

#include "host/app/HostPrintService.h"
#include "host/app/HostSettings.h"

#include <iterator>

HostApplication::HostApplication() : settings_(new HostSettings), printService_(new HostPrintService)
{
    // These two references last as long as the object and are given back in the destructor.
    settings_->AddRef();
    printService_->AddRef();
}

HostApplication::~HostApplication()
{
    printService_->Release();
    settings_->Release();
}

void* HostApplication::Find(REFIID iid)
{
    // IUnknown is answered through the IHostApplication base each time, since COM compares that
    // pointer to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IHostApplication)
        return static_cast<IHostApplication*>(this);
    if (iid == IID_IHostDisplaySettings)
        return static_cast<IHostDisplaySettings*>(this);
    return nullptr;
}

STDMETHODIMP HostApplication::GetMainWindow(HWND* window)
{
    if (window == nullptr)
        return E_POINTER;
    *window = mainWindow_;
    return mainWindow_ != nullptr ? S_OK : S_FALSE;
}

STDMETHODIMP HostApplication::GetPrintService(IHostPrintService** service)
{
    if (service == nullptr)
        return E_POINTER;
    // The caller gets a reference of its own and must release it.
    printService_->AddRef();
    *service = printService_;
    return S_OK;
}

STDMETHODIMP HostApplication::ShowHelp(LPCOLESTR topic, LPCOLESTR book)
{
    // The request is only recorded; a null topic or book is kept as an empty string.
    helpRequests_.push_back({topic != nullptr ? topic : L"", book != nullptr ? book : L""});
    return S_OK;
}

void HostApplication::SetUILanguage(LANGID language) { settings_->SetNumber(HostSettings::UILanguageKey, language); }

STDMETHODIMP HostApplication::GetUILanguage(LANGID* language)
{
    if (language == nullptr)
        return E_POINTER;
    *language = static_cast<LANGID>(settings_->GetNumber(HostSettings::UILanguageKey, HostSettings::DefaultUILanguage));
    return S_OK;
}

STDMETHODIMP HostApplication::GetSettings(IHostSettings** settings)
{
    if (settings == nullptr)
        return E_POINTER;
    settings_->AddRef();
    *settings = settings_;
    return S_OK;
}

STDMETHODIMP HostApplication::GetShowPreReleaseNotice(VARIANT_BOOL* show)
{
    if (show == nullptr)
        return E_POINTER;
    *show = showNotice_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP HostApplication::GetColor(LONG index, COLORREF* color)
{
    // The host's display colours, 0x00BBGGRR; colour numbers past the table wrap round.
    static constexpr COLORREF table[] = {
        0x000000C0, 0x00C00000, 0x00008000, 0x00800080, 0x00008080, 0x00808000, 0x00000000, 0x00404040,
        0x000080FF, 0x00FF8000, 0x0000C000, 0x00C000C0, 0x0000C0C0, 0x00C0C000, 0x00808080, 0x00C0C0C0,
    };
    if (color == nullptr)
        return E_POINTER;
    *color = 0;
    // Tested before the cast to an unsigned type: -1 would become a huge number and land on entry
    // 15, while 17 wraps to entry 1 as intended.
    if (index < 0)
        return E_INVALIDARG;
    *color = table[static_cast<std::size_t>(index) % std::size(table)];
    return S_OK;
}
