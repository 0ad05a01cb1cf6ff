/*
 * Keeps one numeric locale for the whole process: a name, its decimal character and two settings
 * that can make building a locale fail. A setting call passes the requested name through Lookup,
 * and the state changes only when that yields conventions; detail::DecimalPoint then hands the new
 * decimal character to the number conversions. Facets and locales built by name share Lookup but
 * leave the current locale as it was. Functions that start from State() take its mutex once, and
 * the helpers they pass the state to rely on it being held.
 */
#include "platform/crt/Locale.h"

#include "platform/crt/LocaleInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Locale.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* ClassicName = "C";
constexpr const char* EnglishName = "English_United States.1252";
constexpr const char* UserName = "User_Default";

struct NumericLocale {
    std::mutex mutex;
    std::string name = ClassicName;
    wchar_t decimalPoint = L'.';
    char nameBuffer[64] = {}; // what setlocale answers, as the run-time's own static buffer
    DWORD failure = ERROR_SUCCESS;
    bool userAvailable = true;
};

NumericLocale& State()
{
    // Built on first use, so a call made during another file's static initialization still finds a
    // complete state.
    static NumericLocale state;
    return state;
}

// The first character of a value of the user's default locale; none when it cannot be read.
template <class Ch, class Read>
std::optional<Ch> FirstCharacter(LCTYPE type, Read read)
{
    Ch buffer[16] = {};
    if (read(LOCALE_USER_DEFAULT, type, buffer, 16) == 0)
        return std::nullopt;
    // The conventions hold one character each, so a longer value is cut to its first; an empty
    // value gives a zero character.
    return buffer[0];
}

std::optional<crt::NumberConventions> UserConventions()
{
    const auto decimal = FirstCharacter<wchar_t>(LOCALE_SDECIMAL, GetLocaleInfoW);
    const auto thousands = FirstCharacter<wchar_t>(LOCALE_STHOUSAND, GetLocaleInfoW);
    const auto narrowDecimal = FirstCharacter<char>(LOCALE_SDECIMAL, GetLocaleInfoA);
    const auto narrowThousands = FirstCharacter<char>(LOCALE_STHOUSAND, GetLocaleInfoA);
    // All four values or none: a partly read locale would mix the user's characters with made-up
    // ones.
    if (!decimal || !thousands || !narrowDecimal || !narrowThousands)
        return std::nullopt;
    return crt::NumberConventions{*decimal, *thousands, *narrowDecimal, *narrowThousands, std::string()};
}

// The conventions of a name, or none; the caller holds the state's lock.
std::optional<crt::NumberConventions> Lookup(const NumericLocale& state, const char* name)
{
    if (std::strcmp(name, ClassicName) == 0)
        return crt::NumberConventions{L'.', L',', '.', ',', std::string()};
    // The grouping string holds sizes as character codes, and the last size repeats: "\3" turns
    // 1234567 into 1,234,567.
    if (std::strcmp(name, "English") == 0 || std::strcmp(name, EnglishName) == 0)
        return crt::NumberConventions{L'.', L',', '.', ',', std::string("\3")};
    if ((name[0] == '\0' || std::strcmp(name, UserName) == 0) && state.userAvailable)
        return UserConventions();
    return std::nullopt;
}

// The name setlocale answers for a name it accepted.
const char* CanonicalName(const char* name)
{
    // Relies on Lookup having accepted the name, so whatever is left at the end is one of the two
    // English spellings. Each answer is itself a name Lookup knows, which lets a caller save it
    // and set it again later.
    if (std::strcmp(name, ClassicName) == 0)
        return ClassicName;
    if (name[0] == '\0' || std::strcmp(name, UserName) == 0)
        return UserName;
    return EnglishName;
}

char* Answer(NumericLocale& state)
{
    // Copying at most 63 characters leaves the last byte of the zeroed buffer untouched, so the
    // text stays terminated. strncpy also pads with zeros, which clears the rest of a longer
    // earlier name.
    std::strncpy(state.nameBuffer, state.name.c_str(), sizeof state.nameBuffer - 1);
    return state.nameBuffer;
}

char* Fail(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

} // namespace

namespace crt {

char*(setlocale)(int category, const char* name)
{
    NumericLocale& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (category != LC_NUMERIC)
        return Fail(ERROR_INVALID_PARAMETER);
    // Queries come before the failure test, so the current name can still be read while setting is
    // made to fail.
    if (name == nullptr)
        return Answer(state);
    if (state.failure != ERROR_SUCCESS)
        return Fail(state.failure);
    const std::optional<NumberConventions> conventions = Lookup(state, name);
    if (!conventions)
        return Fail(ERROR_INVALID_PARAMETER);
    // The name may point into nameBuffer, when a caller restores an earlier answer. It is
    // therefore read here, before Answer rewrites that buffer.
    state.name = CanonicalName(name);
    state.decimalPoint = conventions->decimalPoint;
    return Answer(state);
}

NumberConventions NamedNumberConventions(const char* name)
{
    NumericLocale& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::optional<NumberConventions> conventions;
    if (name != nullptr)
        conventions = Lookup(state, name);
    // A null name ends here too, like an unknown one. The failure set for setlocale is not
    // consulted.
    if (!conventions)
        throw std::runtime_error("no locale of this name can be built");
    return std::move(*conventions);
}

namespace {

// One facet at a time: a facet made before a later one throws would not be owned by any locale.
std::locale ClassicWithPunctuation(const char* name)
{
    // The facets are made with a reference count of zero, so the locale that receives one also
    // deletes it.
    const std::locale narrow(std::locale::classic(), new numpunct_byname<char>(name));
    return std::locale(narrow, new numpunct_byname<wchar_t>(name));
}

} // namespace

locale::locale(const char* name) : std::locale(ClassicWithPunctuation(name)) {}

namespace detail {

wchar_t DecimalPoint()
{
    NumericLocale& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.decimalPoint;
}

} // namespace detail

} // namespace crt

namespace platform {

void SetSetlocaleFailure(DWORD lastError)
{
    NumericLocale& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.failure = lastError;
}

void SetUserLocaleAvailable(bool available)
{
    NumericLocale& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.userAvailable = available;
}

void ResetRuntimeLocale()
{
    NumericLocale& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.name = ClassicName;
    state.decimalPoint = L'.';
    state.failure = ERROR_SUCCESS;
    state.userAvailable = true;
}

} // namespace platform
