/*
 * Answers locale queries from one process-wide table that is built on first use and guarded by its
 * own mutex. Both read functions go through ReadValue, which copies the value out under the lock,
 * so converting it and filling the caller's buffer happen with the lock released. The narrow form
 * turns that copy into bytes first, and CopyOut then applies the same size rules to either
 * character type. The setters change an entry through Update, and a reset refills the entries in
 * place.
 */
#include "platform/win32/Locale.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace {

// A failure code hides value without erasing it: once the code is ERROR_SUCCESS again, reads give
// the last value set, not the initial one.
struct Entry {
    LCTYPE type;
    const wchar_t* initial;
    std::wstring value;
    DWORD failure = ERROR_SUCCESS;
};

// U.S. English.
struct Table {
    // Reset and Find do not lock, so their callers hold this mutex; the constructor needs none, as
    // the table is still being built.
    std::mutex mutex;
    // The array size must match the number of rows. A missing row would leave initial null, and
    // Reset would then build a string from a null pointer.
    std::array<Entry, 9> entries{{
        {LOCALE_SLIST, L",", {}},
        {LOCALE_IMEASURE, L"1", {}},
        {LOCALE_SDECIMAL, L".", {}},
        {LOCALE_STHOUSAND, L",", {}},
        {LOCALE_SDATE, L"/", {}},
        {LOCALE_STIME, L":", {}},
        {LOCALE_ITIME, L"0", {}},
        {LOCALE_S1159, L"AM", {}},
        {LOCALE_S2359, L"PM", {}},
    }};

    Table() { Reset(); }

    void Reset()
    {
        for (Entry& e : entries) {
            e.value = e.initial;
            e.failure = ERROR_SUCCESS;
        }
    }

    Entry* Find(LCTYPE type)
    {
        auto it = std::find_if(entries.begin(), entries.end(), [type](const Entry& e) { return e.type == type; });
        return it == entries.end() ? nullptr : &*it;
    }
};

Table& TheTable()
{
    static Table table;
    return table;
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// The error of reading the value (ERROR_SUCCESS: value holds it).
DWORD ReadValue(LCID locale, LCTYPE type, std::wstring& value)
{
    if (locale != LOCALE_USER_DEFAULT)
        return ERROR_INVALID_PARAMETER;
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    const Entry* entry = table.Find(type);
    if (entry == nullptr)
        return ERROR_INVALID_FLAGS;
    // On failure the caller's string is left as it was.
    if (entry->failure == ERROR_SUCCESS)
        value = entry->value;
    return entry->failure;
}

// Copies count units and a zero into buffer (size units); answers count + 1, or 0 on failure.
template <class Ch>
int CopyOut(const Ch* text, size_t count, Ch* buffer, int size)
{
    // For L"AM" count is 2 and needed is 3: size 0 answers 3, size 2 fails, and size 3 copies both
    // letters and the zero.
    const int needed = static_cast<int>(count) + 1;
    if (size < 0 || (size > 0 && buffer == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    if (size == 0)
        return needed;
    if (size < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::copy_n(text, count, buffer);
    buffer[count] = Ch{};
    return needed;
}

// Changes the entry of type; false when the table has none.
template <class Change>
bool Update(LCTYPE type, Change change)
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    Entry* entry = table.Find(type);
    if (entry == nullptr)
        return false;
    // Runs with the mutex held, and std::mutex is not recursive, so a change must not call back
    // into the locale functions.
    change(*entry);
    return true;
}

} // namespace

int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buffer, int size)
{
    std::wstring value;
    if (const DWORD error = ReadValue(locale, type, value); error != ERROR_SUCCESS)
        return Fail(error);
    return CopyOut(value.c_str(), value.size(), buffer, size);
}

int WINAPI GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size)
{
    std::wstring value;
    if (const DWORD error = ReadValue(locale, type, value); error != ERROR_SUCCESS)
        return Fail(error);
    std::string narrow;
    // WideCharToMultiByte treats a length of 0 as an error, so an empty value skips the conversion
    // and CopyOut delivers just the zero.
    if (!value.empty()) {
        // The first call measures and the second converts. As the length is passed explicitly, n
        // counts no terminating zero; CopyOut adds it.
        const int n = WideCharToMultiByte(CP_THREAD_ACP, 0, value.data(), static_cast<int>(value.size()), nullptr,
                                          0, nullptr, nullptr);
        if (n == 0)
            return 0;
        narrow.resize(static_cast<size_t>(n));
        WideCharToMultiByte(CP_THREAD_ACP, 0, value.data(), static_cast<int>(value.size()), narrow.data(), n,
                            nullptr, nullptr);
    }
    return CopyOut(narrow.c_str(), narrow.size(), buffer, size);
}

namespace platform {

bool SetLocaleInfoValue(LCTYPE type, const std::wstring& value)
{
    return Update(type, [&value](Entry& e) { e.value = value; });
}

bool SetLocaleInfoFailure(LCTYPE type, DWORD error)
{
    return Update(type, [error](Entry& e) { e.failure = error; });
}

void ResetLocaleInfo()
{
    Table& table = TheTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.Reset();
}

} // namespace platform
