// FindResourceExW / FindResourceW over the registered tables: language order, failure codes, names,
// merging and the host's table.
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Looks up resources in tables registered for the running program and checks which entry wins, or
// which error is set, as language, type, name and module vary. String lookups first turn an id
// into its block name, 16 ids to a block counted from 1, so 60000 gives block 3751; the found
// block is then decoded to see which language it came from. Other tests register small tables of
// their own. The UI language and the registered tables are shared by the whole process, so each
// change has to be undone before the next test.
LPCWSTR BlockOf(UINT id)
{
    return MAKEINTRESOURCEW(id / 16 + 1);
}

// Entry `id` of the string-table block `resource`, decoded from the block's bytes.
std::wstring EntryText(HMODULE module, HRSRC resource, UINT id)
{
    // A block is a run of entries, each a 16-bit little-endian count followed by that many UTF-16
    // units, with no index. Reaching id 60003, entry 3, means stepping over entries 0 to 2 by
    // their counts.
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    const DWORD size = SizeofResource(module, resource);
    DWORD pos = 0;
    for (UINT i = 0; pos + 2 <= size; ++i) {
        const unsigned count = bytes[pos] | (bytes[pos + 1] << 8);
        pos += 2;
        // The end of the text is checked before decoding, so a count that runs past the block
        // yields a marker instead of reading beyond it.
        if (i == id % 16)
            return pos + count * 2 <= size ? platform::Utf16LEToWide(bytes + pos, count) : L"<overrun>";
        pos += count * 2;
    }
    // The block ended before the wanted entry. An entry that is present with count 0 gives an
    // empty string instead, and the two must not be confused.
    return L"<missing>";
}

// Restores the user's UI language after each test.
class ResourceLookup : public testing::Test
{
protected:
    void TearDown() override { platform::SetUserDefaultUILanguage(savedLanguage_); }

    // The handle of the running program, under which the fixture's string tables and those
    // registered below are found.
    const HMODULE exe_ = GetModuleHandleW(nullptr);

private:
    // Read at construction, before a test body can change the language.
    LANGID savedLanguage_ = GetUserDefaultUILanguage();
};

TEST_F(ResourceLookup, UserLanguageDefaultsToEnglishAndCanBeSet)
{
    // Holds only as long as tests that change the language restore it afterwards.
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    // The setter returns the language it replaces.
    EXPECT_EQ(platform::SetUserDefaultUILanguage(0x0407), 0x0409);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407);
}

struct OrderCase
{
    LANGID userLanguage;
    UINT id;
    const wchar_t* expected;

    // Switches the stream back to decimal, since the id that follows and later output would
    // otherwise appear in hexadecimal.
    friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << "language 0x" << std::hex << c.userLanguage << std::dec << ", id " << c.id; }
};

class ResourceFallbackOrder : public ResourceLookup, public testing::WithParamInterface<OrderCase>
{
};

// Neutral, the user's language, its primary language, 0x0409, 0x0009, then the lowest language.
TEST_P(ResourceFallbackOrder, FindResourceWTakesFirstLanguagePresent)
{
    const OrderCase& c = GetParam();
    platform::SetUserDefaultUILanguage(c.userLanguage);
    // The block is the resource that is looked up, not the single string, so the language is
    // chosen for all 16 ids at once.
    HRSRC found = FindResourceW(exe_, BlockOf(c.id), RT_STRING);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(EntryText(exe_, found, c.id), c.expected);

    // Language 0 and the user-default pseudo language search in the same order.
    EXPECT_EQ(FindResourceExW(exe_, RT_STRING, BlockOf(c.id), LANG_NEUTRAL), found);
    EXPECT_EQ(FindResourceExW(exe_, RT_STRING, BlockOf(c.id), LANG_USER_DEFAULT), found);
}

// Id 60000 also exists in German, yet neutral wins under 0x0407. Language 0x0807 reaches the 60032
// text of its primary language 0x0007. Japanese, 0x0411, has no block of its own, so it gets
// 0x0409 for 60032 and, lacking that, the plain English text for 60048. For 60064 under 0x0409
// only the last step is left, and French 0x040C is lower than Italian 0x0410.
INSTANTIATE_TEST_SUITE_P(Fixture, ResourceFallbackOrder,
                         testing::Values(OrderCase{0x0409, 60000, L"Neutral 60000"},
                                         OrderCase{0x0407, 60000, L"Neutral 60000"},
                                         OrderCase{0x0409, 60032, L"English (US) 60032"},
                                         OrderCase{0x0407, 60032, L"Deutsch (neutral) 60032"},
                                         OrderCase{0x0807, 60032, L"Deutsch (neutral) 60032"},
                                         OrderCase{0x040C, 60032, L"Français 60032"},
                                         OrderCase{0x0411, 60032, L"English (US) 60032"},
                                         OrderCase{0x0411, 60048, L"English 60048"},
                                         OrderCase{0x0410, 60048, L"Italiano 60048"},
                                         OrderCase{0x0409, 60016, L"Nur Deutsch 60016"},
                                         OrderCase{0x0409, 60064, L"Français 60064"},
                                         OrderCase{0x0410, 60064, L"Italiano 60064"}));

struct ExactCase
{
    LANGID language;
    UINT id;
    const wchar_t* expected;  // null: fails with ERROR_RESOURCE_LANG_NOT_FOUND

    friend void PrintTo(const ExactCase& c, std::ostream* os) { *os << "language 0x" << std::hex << c.language << std::dec << ", id " << c.id; }
};

class ResourceExactLanguage : public ResourceLookup, public testing::WithParamInterface<ExactCase>
{
};

// A specific language switches the fallback off: either the block exists in exactly that language
// or the lookup fails, even where FindResourceW would find another one.
TEST_P(ResourceExactLanguage, FindResourceExWTakesOnlyThatLanguage)
{
    const ExactCase& c = GetParam();
    SetLastError(ERROR_SUCCESS);
    HRSRC found = FindResourceExW(exe_, RT_STRING, BlockOf(c.id), c.language);
    if (c.expected == nullptr) {
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(EntryText(exe_, found, c.id), c.expected);
    }
}

// Id 60000 exists as 0x0407 but not as 0x0007 or 0x0807, so neither the primary language nor a
// sibling is accepted. An expected empty text differs from null: for 60001 the German block is
// found and its entry has count 0.
INSTANTIATE_TEST_SUITE_P(Fixture, ResourceExactLanguage,
                         testing::Values(ExactCase{0x0407, 60000, L"Deutsch 60000"},
                                         ExactCase{0x0409, 60000, L"English (US) 60000"},
                                         // The German block is found even though it lacks the entry.
                                         ExactCase{0x0407, 60001, L""},
                                         ExactCase{0x0007, 60032, L"Deutsch (neutral) 60032"},
                                         ExactCase{0x040C, 60000, nullptr},
                                         // No fallback to the primary language or to neutral.
                                         ExactCase{0x0807, 60000, nullptr},
                                         ExactCase{0x0007, 60000, nullptr},
                                         ExactCase{0x0407, 60048, nullptr}));

TEST_F(ResourceLookup, MissingLevelsHaveTheirOwnErrors)
{
    HMODULE platformImage = nullptr;
    // With the from-address flag the second argument is an address inside the wanted module, not a
    // name, so this yields the image that contains FindResourceW. The unchanged-refcount flag
    // means there is no reference to release.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCWSTR>(&FindResourceW), &platformImage));
    // The last case below needs an image other than the program, one that has no resource tables
    // registered.
    ASSERT_NE(platformImage, exe_);

    struct Case
    {
        HMODULE module;
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {exe_, RT_BITMAP, MAKEINTRESOURCEW(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {exe_, RT_STRING, BlockOf(0), ERROR_RESOURCE_NAME_NOT_FOUND},
        {exe_, RT_STRING, L"NAMED", ERROR_RESOURCE_NAME_NOT_FOUND},
        {platformImage, RT_STRING, BlockOf(60000), ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        // FindResourceW takes the name before the type, while FindResourceExW takes the type
        // first.
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(ERROR_SUCCESS);
        // Although a language is given, the error names the outermost missing level and not the
        // language.
        EXPECT_EQ(FindResourceExW(c.module, c.type, c.name, 0x0409), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// Tables registered by the test itself, linked into the test program like the fixture.
const BYTE kLogo[] = {1, 2, 3, 4, 5};
const BYTE kSeven[] = {7};
const BYTE kOtherLogo[] = {9, 9};
const wchar_t kPng[] = L"PNG";
const wchar_t kLogoName[] = L"LOGO";
const wchar_t kHostType[] = L"HOSTONLY";

// An entry holds type, name, language, data and size. A type or name is either text or, with a
// null pointer, a number. The last entry has type 10, which is RT_RCDATA, and size 0 with a
// non-null data pointer.
const platform::ResourceEntry kNamedEntries[] = {
    {{kPng, 0}, {kLogoName, 0}, 0x0000, kLogo, sizeof kLogo},
    {{kPng, 0}, {nullptr, 7}, 0x0409, kSeven, sizeof kSeven},
    {{nullptr, 10}, {nullptr, 1}, 0x0000, kLogo, 0},
};
// The final flag marks a host table, one that also answers for the null module handle; here it is
// off.
const platform::ResourceTable kNamedTable = {"named", kNamedEntries, std::size(kNamedEntries), false};

// Same type, name and language as the first entry of kNamedEntries but different bytes, so the
// data shows which table answered.
const platform::ResourceEntry kOverlapEntries[] = {
    {{kPng, 0}, {kLogoName, 0}, 0x0000, kOtherLogo, sizeof kOtherLogo},
};
const platform::ResourceTable kOverlapTable = {"overlap", kOverlapEntries, std::size(kOverlapEntries), false};

const platform::ResourceEntry kHostEntries[] = {
    {{kHostType, 0}, {nullptr, 1}, 0x0000, kSeven, sizeof kSeven},
};
const platform::ResourceTable kHostTable = {"host", kHostEntries, std::size(kHostEntries), true};

// Copies the data, so a result can be compared after its table has been unregistered. `resource`
// must be a found one; a size of 0 gives an empty vector.
std::vector<BYTE> BytesOf(HMODULE module, HRSRC resource)
{
    const auto* p = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    return std::vector<BYTE>(p, p + SizeofResource(module, resource));
}

// Registers the named table around each test. TearDown unregisters it once, so a test that removes
// it itself has to put it back, and then calls the base to restore the language.
class RegisteredTables : public ResourceLookup
{
protected:
    void SetUp() override { platform::RegisterResourceTable(kNamedTable); }
    void TearDown() override
    {
        platform::UnregisterResourceTable(kNamedTable);
        ResourceLookup::TearDown();
    }
};

TEST_F(RegisteredTables, NamesIgnoreCaseAndNumberNamesAreIds)
{
    HRSRC logo = FindResourceW(exe_, L"logo", L"png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(BytesOf(exe_, logo), std::vector<BYTE>(kLogo, kLogo + 5));

    HRSRC seven = FindResourceW(exe_, L"#7", L"Png");
    ASSERT_NE(seven, nullptr);
    // The text "#7" and the number 7 must lead to the same handle, not merely to equal bytes.
    EXPECT_EQ(FindResourceW(exe_, MAKEINTRESOURCEW(7), kPng), seven);
    EXPECT_EQ(FindResourceExW(exe_, L"PNG", L"#7", 0x0409), seven);
    EXPECT_EQ(BytesOf(exe_, seven), std::vector<BYTE>{7});

    // "#" followed by something other than digits is a name.
    EXPECT_EQ(FindResourceW(exe_, L"#7x", kPng), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(RegisteredTables, EmptyResourceStillHasData)
{
    HRSRC empty = FindResourceW(exe_, MAKEINTRESOURCEW(1), RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SizeofResource(exe_, empty), 0u);
    // Null from LockResource means failure, so a resource of no bytes still needs a real pointer.
    EXPECT_NE(LockResource(LoadResource(exe_, empty)), nullptr);
}

TEST_F(RegisteredTables, TablesOfOneImageMergeAndTheFirstRegisteredWins)
{
    // The fixture's string table and this table answer for the same image.
    EXPECT_NE(FindResourceW(exe_, BlockOf(60000), RT_STRING), nullptr);
    EXPECT_NE(FindResourceW(exe_, kLogoName, kPng), nullptr);

    // The overlapping table is registered second and stays hidden: the bytes are still 1 to 5.
    // Once the first table is gone the same lookup yields 9, 9, so the later entry was only
    // shadowed.
    platform::RegisterResourceTable(kOverlapTable);
    EXPECT_EQ(BytesOf(exe_, FindResourceW(exe_, kLogoName, kPng)), std::vector<BYTE>(kLogo, kLogo + 5));
    platform::UnregisterResourceTable(kNamedTable);
    EXPECT_EQ(BytesOf(exe_, FindResourceW(exe_, kLogoName, kPng)), std::vector<BYTE>(kOtherLogo, kOtherLogo + 2));
    platform::UnregisterResourceTable(kOverlapTable);
    EXPECT_EQ(FindResourceW(exe_, kLogoName, kPng), nullptr);
    // With both tables gone nothing of type PNG is left, so the type is reported rather than the
    // name.
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    platform::RegisterResourceTable(kNamedTable);  // for TearDown
}

TEST_F(RegisteredTables, OnlyHostTablesAnswerForTheNullHandle)
{
    SetLastError(ERROR_SUCCESS);
    // The named table answers for the program handle but is no host table, so the null handle has
    // no resources at all yet.
    EXPECT_EQ(FindResourceW(nullptr, kLogoName, kPng), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);

    platform::RegisterResourceTable(kHostTable);
    HRSRC viaNull = FindResourceW(nullptr, MAKEINTRESOURCEW(1), kHostType);
    ASSERT_NE(viaNull, nullptr);
    // The host table belongs to the program as well, and both handles give the identical resource.
    EXPECT_EQ(FindResourceW(exe_, MAKEINTRESOURCEW(1), kHostType), viaNull);
    // Registering a host table does not open the program's other tables to the null handle.
    EXPECT_EQ(FindResourceW(nullptr, kLogoName, kPng), nullptr);

    {
        // Hides the host tables until the end of this block. The two errors differ because the
        // null handle then has no table left, whereas the program still has others and lacks only
        // the type.
        platform::HostResourcesHidden hidden;
        EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), kHostType), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
        EXPECT_EQ(FindResourceW(exe_, MAKEINTRESOURCEW(1), kHostType), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
        // The image's other tables are not affected.
        EXPECT_NE(FindResourceW(exe_, kLogoName, kPng), nullptr);
    }
    // The table was never unregistered, so the earlier handle is valid again as soon as the scope
    // ends.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), kHostType), viaNull);
    EXPECT_TRUE(platform::SetHostResourcesEnabled(true));
    platform::UnregisterResourceTable(kHostTable);
}

// A failed lookup can be passed down the chain: loading null gives null and sets an error, and
// locking null gives null again.
TEST_F(ResourceLookup, NullResourceHandles)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadResource(exe_, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SizeofResource(exe_, nullptr), 0u);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

} // namespace
