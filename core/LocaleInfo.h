// The user's number, date and time conventions for the whole module, and the number punctuation that makes
// the standard streams write numbers with the user's decimal character but without digit grouping.
#pragma once

#include "core/String.h"
#include "platform/crt/Locale.h"
#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <string>

// The number punctuation of a named locale with an empty grouping: numbers are written without thousands
// separators.
template <class Ch>
class NoThousandsSep : public crt::numpunct_byname<Ch> {
public:
    explicit NoThousandsSep(const char* name, std::size_t refs = 0) : crt::numpunct_byname<Ch>(name, refs) {}

protected:
    std::string do_grouping() const override { return std::string(); }
};

// The wide number punctuation of the locale "English" answering the user's decimal and thousands characters,
// with an empty grouping. Used when the run-time cannot build the user's default locale, so that wide streams
// still write the user's decimal character.
class CRTBug_UserRadix_NoThousandsSep : public crt::numpunct_byname<wchar_t> {
public:
    CRTBug_UserRadix_NoThousandsSep(wchar_t decimalPoint, wchar_t thousandsSep, std::size_t refs = 0);

protected:
    wchar_t do_decimal_point() const override { return m_decimalPoint; }
    wchar_t do_thousands_sep() const override { return m_thousandsSep; }
    std::string do_grouping() const override { return std::string(); }

private:
    wchar_t m_decimalPoint;
    wchar_t m_thousandsSep;
};

// The regional settings of the user's default locale, read once for the module. Callers test pInstance and
// call Initialize when it is null, then read the fields (Get does both).
class LocaleInfo {
public:
    // The first call reads the settings, installs the global stream locale and warns about ambiguous
    // settings (message boxes); it registers the exit-time clean-up. Every call publishes pInstance.
    static void Initialize();
    // pInstance, initialised first when null.
    static const LocaleInfo& Get()
    {
        if (pInstance == nullptr)
            Initialize();
        return *pInstance;
    }
    // The exit-time clean-up (also when the module is unloaded): destroys the instance and clears pInstance,
    // so that the next Initialize reads the settings again.
    static void Shutdown();

    static inline const LocaleInfo* pInstance = nullptr;

    // Puts the classic locale back as the global locale when Initialize installed one.
    virtual ~LocaleInfo();
    LocaleInfo(const LocaleInfo&) = delete;
    LocaleInfo& operator=(const LocaleInfo&) = delete;

    // All fields are zero until read.
    char m_szDecimalA[8] = {};     // LOCALE_SDECIMAL, in the thread's ANSI code page
    wchar_t m_szDecimal[8] = {};   // LOCALE_SDECIMAL
    wchar_t m_szThousand[8] = {};  // LOCALE_STHOUSAND
    wchar_t m_szTime[8] = {};      // LOCALE_STIME
    wchar_t m_szDate[8] = {};      // LOCALE_SDATE
    wchar_t m_szList[8] = {};      // LOCALE_SLIST
    wchar_t m_szAM[16] = {};       // LOCALE_S1159
    wchar_t m_szPM[16] = {};       // LOCALE_S2359
    WORD m_measure = 0;            // LOCALE_IMEASURE: 0 metric, 1 U.S.
    bool m_b24Hour = false;        // LOCALE_ITIME is 1
    bool m_bGlobalLocaleInstalled = false; // the set-up replaced the global stream locale

private:
    LocaleInfo() = default;
    // Reads the settings; false when any of them could not be read.
    bool ReadSettings();
    // Installs the global stream locale and answers the name for the run-time's numeric locale.
    const char* InstallGlobalLocale();
    // The warning about the separators, empty when they are unambiguous.
    KVT::String SeparatorWarning() const;
    void SetUp();
};
