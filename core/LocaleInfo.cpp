/*
 * Reads the user's regional settings into one LocaleInfo and makes the run-time's number
 * formatting follow them. Initialize creates the instance if there is none and runs SetUp, which
 * reads the settings, installs a global C++ locale, sets the C numeric locale by the same name and
 * shows at most one message. The host texts for these messages are loaded through HostText and
 * kept. Shutdown, registered with atexit, deletes the instance, whose destructor puts the classic
 * locale back if the global one was replaced.
 */
#include "core/LocaleInfo.h"

#include "core/OFormatStream.h"
#include "platform/crt/Numbers.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/FormatMessage.h"
#include "platform/win32/Locale.h"
#include "platform/win32/MessageBox.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ios>
#include <locale>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// Host string ids.
constexpr UINT IDS_CAPTION = 20007;
constexpr UINT IDS_UNREADABLE = 20008;
constexpr UINT IDS_DATE_IS_DECIMAL = 20009;
constexpr UINT IDS_LIST_IS_DECIMAL = 20010;
constexpr UINT IDS_UNUSUAL_DECIMAL = 20011;
constexpr UINT IDS_FIRST_RUNTIME_ERROR = 20012; // to 20017, for the errors below in order
constexpr UINT IDS_OTHER_RUNTIME_ERROR = 20018;

constexpr DWORD FirstRuntimeError = 0x20000101;
constexpr DWORD LastRuntimeError = 0x20000106;

// A text of the host's string table, branded, loaded on its first use.
const KVT::String& HostText(UINT id)
{
    static std::array<std::optional<KVT::String>, IDS_OTHER_RUNTIME_ERROR - IDS_CAPTION + 1> texts;
    // Ids 20007 to 20018 map to slots 0 to 11; at() throws for an id outside them.
    std::optional<KVT::String>& text = texts.at(id - IDS_CAPTION);
    if (!text)
        text.emplace(nullptr, id, true);
    return *text;
}

void Show(const KVT::String& text)
{
    MessageBoxW(nullptr, text.c_str(), HostText(IDS_CAPTION).c_str(), MB_TASKMODAL);
}

// The system's message for a last-error code, inserts ignored; empty when there is none.
KVT::String SystemMessage(DWORD error)
{
    constexpr DWORD size = 512;
    wchar_t buffer[size] = {};
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        LANG_USER_DEFAULT, buffer, size, nullptr);
    return KVT::String(buffer, static_cast<int>(length));
}

// The warning for a numeric run-time locale that could not be set.
KVT::String RuntimeLocaleWarning(DWORD error)
{
    // Ids follow the codes in step: 0x20000103 gives 20012 + 2 = 20014.
    if (error >= FirstRuntimeError && error <= LastRuntimeError)
        return HostText(IDS_FIRST_RUNTIME_ERROR + (error - FirstRuntimeError));
    KVT::OFormatStringStream text(HostText(IDS_OTHER_RUNTIME_ERROR));
    text << SystemMessage(error);
    return text.str();
}

template <size_t N>
bool Read(LCTYPE type, wchar_t (&field)[N])
{
    return GetLocaleInfoW(LOCALE_USER_DEFAULT, type, field, N) != 0;
}

// A number value, read as text.
bool ReadNumber(LCTYPE type, LONG& value)
{
    wchar_t text[8] = {};
    if (!Read(type, text))
        return false;
    value = wcstol(text, nullptr, 10);
    return true;
}

std::unique_ptr<LocaleInfo>& Instance()
{
    static std::unique_ptr<LocaleInfo> instance;
    return instance;
}

} // namespace

CRTBug_UserRadix_NoThousandsSep::CRTBug_UserRadix_NoThousandsSep(wchar_t decimalPoint, wchar_t thousandsSep,
                                                                 std::size_t refs)
    : crt::numpunct_byname<wchar_t>("English", refs), m_decimalPoint(decimalPoint), m_thousandsSep(thousandsSep)
{
}

void LocaleInfo::Initialize()
{
    std::unique_ptr<LocaleInfo>& instance = Instance();
    if (instance == nullptr) {
        // Instance() has already constructed its static, so Shutdown, registered later, runs
        // before that static is destroyed. Being static itself, the flag keeps a later Initialize
        // from registering Shutdown twice.
        static const bool registered = std::atexit(Shutdown) == 0;
        static_cast<void>(registered);
        // Owned before it is set up, so that a call made while a message box is shown finds it.
        instance.reset(new LocaleInfo());
        instance->SetUp();
    }
    pInstance = instance.get();
}

void LocaleInfo::Shutdown()
{
    pInstance = nullptr;
    Instance().reset();
}

LocaleInfo::~LocaleInfo()
{
    // The classic locale is named "C", so this resets the C run-time's locale too.
    if (m_bGlobalLocaleInstalled)
        std::locale::global(std::locale::classic());
}

bool LocaleInfo::ReadSettings()
{
    bool ok = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, m_szDecimalA, sizeof m_szDecimalA) != 0;
    // &= does not short-circuit, so the remaining fields are still read after one fails.
    ok &= Read(LOCALE_SDECIMAL, m_szDecimal);
    ok &= Read(LOCALE_STHOUSAND, m_szThousand);
    ok &= Read(LOCALE_STIME, m_szTime);
    ok &= Read(LOCALE_SDATE, m_szDate);
    ok &= Read(LOCALE_SLIST, m_szList);
    ok &= Read(LOCALE_S1159, m_szAM);
    ok &= Read(LOCALE_S2359, m_szPM);
    LONG measure = 0;
    if (ReadNumber(LOCALE_IMEASURE, measure))
        m_measure = static_cast<WORD>(measure);
    else
        ok = false;
    LONG clock = 0;
    if (ReadNumber(LOCALE_ITIME, clock))
        m_b24Hour = clock == 1;
    else
        ok = false;
    return ok;
}

const char* LocaleInfo::InstallGlobalLocale()
{
    const char* name = "";
    try {
        // One facet at a time: a facet made before a later step throws would not be owned by any locale.
        std::locale user = crt::locale(name);
        user = std::locale(user, new NoThousandsSep<char>(name));
        user = std::locale(user, new NoThousandsSep<wchar_t>(name));
        std::locale::global(user);
    } catch (const std::runtime_error&) {
        // Fallback when the user's locale cannot be built: English, with the user's own separators
        // in the wide facet. The facet takes single characters, so only the first of each
        // separator counts, and narrow streams keep the English punctuation.
        name = "English";
        const std::locale english = crt::locale(name);
        std::locale::global(
            std::locale(english, new CRTBug_UserRadix_NoThousandsSep(m_szDecimal[0], m_szThousand[0])));
    }
    m_bGlobalLocaleInstalled = true;
    return name;
}

KVT::String LocaleInfo::SeparatorWarning() const
{
    // A later check overwrites an earlier one: an unusual decimal separator wins over a list
    // clash, and that over a date clash.
    KVT::String warning;
    if (std::wcscmp(m_szDate, m_szDecimal) == 0)
        warning = HostText(IDS_DATE_IS_DECIMAL);
    if (std::wcscmp(m_szList, m_szDecimal) == 0)
        warning = HostText(IDS_LIST_IS_DECIMAL);
    const bool usual = m_szDecimal[1] == L'\0' && (m_szDecimal[0] == L'.' || m_szDecimal[0] == L',');
    if (!usual) {
        KVT::OFormatStringStream text(HostText(IDS_UNUSUAL_DECIMAL));
        text << m_szDecimal;
        text.ArgStream << std::hex;
        // Spells out the separator's UTF-16 units in hex, so U+00B7 appears as " b7".
        for (const char16_t unit : platform::WideToUtf16(m_szDecimal))
            text.ArgStream << L' ' << static_cast<unsigned>(unit);
        text.EndArg();
        warning = text.str();
    }
    return warning;
}

void LocaleInfo::SetUp()
{
    if (!ReadSettings()) {
        Show(HostText(IDS_UNREADABLE));
        return;
    }
    // A null argument only queries. Anything but "C" means a numeric locale has already been
    // chosen, and it is then left alone.
    const char* current = setlocale(LC_NUMERIC, nullptr);
    if (current == nullptr || std::strcmp(current, "C") != 0)
        return;

    const char* name = InstallGlobalLocale();
    KVT::String warning = SeparatorWarning();
    // Adding a facet leaves a std::locale without a name, and the standard does not promise that
    // installing an unnamed one changes the C locale, so the numeric category is set here. A
    // failure replaces any separator warning.
    if (setlocale(LC_NUMERIC, name) == nullptr)
        warning = RuntimeLocaleWarning(GetLastError());
    if (!warning.IsEmpty())
        Show(warning);
}
