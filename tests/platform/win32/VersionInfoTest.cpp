// Version resources read back through GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW:
// from the test library's compiled table, and from blocks the resource compiler makes of small scripts.
#include "platform/rc/ScriptParser.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Library.h"
#include "platform/win32/Version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The tests pass this wide path to the loader and the version calls; the build supplies it as
// UTF-8.
const std::wstring kDll = platform::Utf8ToWide(PLATFORM_TEST_DLL);

// A buffer filled by GetFileVersionInfoW, 32-bit aligned as an allocation would be.
struct VersionBuffer
{
    // Counted in 4-byte words, not bytes, so whoever sizes the buffer has to convert.
    std::vector<uint32_t> words;
    void* data() { return words.data(); }
};

// Gives nullopt for a path that is not in the block, which keeps a missing string apart from an
// empty one. A failed query must also leave a null value and a zero length, and every lookup
// through here checks that. lengthOut is written only on success.
std::optional<std::wstring> QueryText(void* block, const wchar_t* path, UINT* lengthOut = nullptr)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block, path, &value, &length)) {
        EXPECT_EQ(value, nullptr) << path;
        EXPECT_EQ(length, 0u) << path;
        return std::nullopt;
    }
    if (lengthOut != nullptr)
        *lengthOut = length;
    // Copies up to the first NUL and does not use the reported length; a test that cares about the
    // length asks for it through lengthOut.
    return std::wstring(static_cast<const wchar_t*>(value));
}

// Copies the root block's fixed information out, so the result does not depend on the buffer's
// lifetime. The expectations do not stop the test: after a failed query the caller gets an
// all-zero structure, and its signature check fails too.
VS_FIXEDFILEINFO QueryFixed(void* block)
{
    LPVOID value = nullptr;
    UINT length = 0;
    VS_FIXEDFILEINFO info{};
    EXPECT_TRUE(VerQueryValueW(block, L"\\", &value, &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    if (value != nullptr)
        std::memcpy(&info, value, sizeof info);
    return info;
}

// Keeps the test library loaded for the length of each test.
class LibraryVersion : public testing::Test
{
protected:
    void SetUp() override
    {
        module_ = LoadLibraryW(kDll.c_str());
        // A fatal failure here skips the test body, but TearDown still runs, hence its null check.
        ASSERT_NE(module_, nullptr) << platform::GetLastLoadErrorText();
    }
    void TearDown() override
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    VersionBuffer Read(const std::wstring& path)
    {
        // Starts non-zero so that the check for 0 below proves the call wrote it.
        DWORD handle = 99;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        EXPECT_GT(size, 0u) << GetLastError();
        EXPECT_EQ(handle, 0u);
        // Rounds the byte count up to whole words: 10 bytes need (10 + 3) / 4 = 3 words. The call
        // below is still told the exact byte count.
        VersionBuffer buffer{std::vector<uint32_t>((size + 3) / 4)};
        EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), handle, size, buffer.data())) << GetLastError();
        return buffer;
    }

    HMODULE module_ = nullptr;
};

TEST_F(LibraryVersion, FixedInfoOfTheLoadedLibrary)
{
    VersionBuffer buffer = Read(kDll);
    const VS_FIXEDFILEINFO info = QueryFixed(buffer.data());
    EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info.dwStrucVersion, VS_FFI_STRUCVERSION);
    // Each double word packs two version parts, the first in the high half: 2 and 3 give
    // 0x00020003. In the next one 2400 is 0x0960, which gives 0x09600000.
    EXPECT_EQ(info.dwFileVersionMS, 0x00020003u);
    EXPECT_EQ(info.dwFileVersionLS, 0x09600000u);  // 2400, 0
    EXPECT_EQ(LOWORD(info.dwFileVersionLS), 0);
    EXPECT_EQ(info.dwProductVersionMS, 0x00020003u);
    EXPECT_EQ(info.dwProductVersionLS, 0u);
    EXPECT_EQ(info.dwFileFlagsMask, VS_FFI_FILEFLAGSMASK);
    EXPECT_EQ(info.dwFileFlags, VS_FF_DEBUG | VS_FF_PRERELEASE);
    EXPECT_EQ(info.dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(info.dwFileType, VFT_DLL);
}

TEST_F(LibraryVersion, StringsAndTranslation)
{
    // The module is found by its full path and by its bare file name.
    for (const std::wstring& path : {kDll, std::wstring(L"PlatformTestDll.dll")}) {
        VersionBuffer buffer = Read(path);
        UINT length = 0;
        // The table's name is the language 0x0409 followed by the code page 0x04b0, which is 1200:
        // the same pair the translation check below expects.
        EXPECT_EQ(QueryText(buffer.data(), L"\\StringFileInfo\\040904b0\\FileVersion", &length), L"2.3.2400.0");
        // Counted in characters, not bytes: ten for the text and one for the terminator.
        EXPECT_EQ(length, 11u);  // the NUL included
        // Both block names and string names are found whatever their case.
        EXPECT_EQ(QueryText(buffer.data(), L"\\stringfileinfo\\040904B0\\INTERNALNAME"), L"TestDll");
        EXPECT_EQ(QueryText(buffer.data(), L"\\StringFileInfo\\040904b0\\Comments"), L"Grüße 😀");
        // Two ways to miss: a name absent from a table that exists, then a table that does not
        // exist for a name that does.
        EXPECT_EQ(QueryText(buffer.data(), L"\\StringFileInfo\\040904b0\\ProductName"), std::nullopt);
        EXPECT_EQ(QueryText(buffer.data(), L"\\StringFileInfo\\040904e4\\FileVersion"), std::nullopt);

        LPVOID value = nullptr;
        UINT size = 0;
        ASSERT_TRUE(VerQueryValueW(buffer.data(), L"\\VarFileInfo\\Translation", &value, &size));
        // One translation is a pair of 16-bit words, language then code page, so 4 bytes mean
        // exactly one pair.
        ASSERT_EQ(size, 4u);
        WORD translation[2];
        std::memcpy(translation, value, sizeof translation);
        EXPECT_EQ(translation[0], 0x0409);
        EXPECT_EQ(translation[1], 1200);
    }
}

TEST_F(LibraryVersion, Failures)
{
    // Cleared before each failing call so that an error left by an earlier one cannot pass for the
    // expected code.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(L"/no/such/Library.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // The test program has resources but no version resource.
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(self, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);

    const DWORD size = GetFileVersionInfoSizeW(kDll.c_str(), nullptr);
    // Holds size words, four times the bytes needed, so the refusal below comes from the length
    // passed in and not from the real space.
    std::vector<uint32_t> buffer(size);
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(kDll.c_str(), 0, size - 1, buffer.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // Both outputs start non-zero to show that a query on a null block clears them.
    LPVOID value = reinterpret_cast<LPVOID>(1);
    UINT length = 1;
    EXPECT_FALSE(VerQueryValueW(nullptr, L"\\", &value, &length));
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(length, 0u);
}

// The version resource of a script compiled in memory, in a buffer with room for the wide texts.
VersionBuffer CompileVersion(const std::string& script)
{
    // Serves the one script from memory; a request for any other file finds nothing, so the
    // scripts given here must stand alone.
    auto reader = [&](const std::filesystem::path& path) -> std::optional<std::string> {
        if (path == "main.rc")
            return script;
        return std::nullopt;
    };
    const auto resources = rc::ParseResourceScript("main.rc", reader).Resources();
    EXPECT_EQ(resources.size(), 1u);
    // The expectation above does not stop the test, so without this an empty list would be indexed
    // below.
    if (resources.empty())
        return {};
    const auto& data = resources[0].data;
    // The data is counted in bytes but the vector in words, so there is four times the room, plus
    // 64 bytes.
    VersionBuffer buffer{std::vector<uint32_t>(data.size() + 16)};
    // Copied element-wise: GCC 12 at -O3 cannot bound a memcpy of data.size() here and fails the
    // build with -Werror=stringop-overflow.
    std::copy(data.begin(), data.end(), reinterpret_cast<uint8_t*>(buffer.data()));
    return buffer;
}

// Each statement is compiled into an otherwise empty VERSIONINFO and read back. For example 1, 0,
// 0, 0x3FF gives 0x00010000 and 0x000003FF, so hexadecimal parts count like decimal ones.
TEST(VersionBlock, VersionPartsPackIntoDoubleWords)
{
    const struct {
        const char* statement;
        DWORD ms, ls;
    } cases[] = {
        {"FILEVERSION 2, 3, 2400, 0", 0x00020003, 0x09600000},
        {"FILEVERSION 1, 0, 0, 0x3FF", 0x00010000, 0x000003FF},
        {"FILEVERSION 1,0,0,1024", 0x00010000, 0x00000400},
        {"FILEVERSION 7, 8", 0x00070008, 0},  // missing parts are 0
        {"PRODUCTVERSION 1, 2, 3, 4", 0, 0},  // no FILEVERSION: file version 0
    };
    for (const auto& c : cases) {
        VersionBuffer buffer = CompileVersion(std::string("1 VERSIONINFO ") + c.statement + "\nBEGIN\nEND\n");
        const VS_FIXEDFILEINFO info = QueryFixed(buffer.data());
        // The fixed block must be there even in the row that has no FILEVERSION.
        EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE) << c.statement;
        EXPECT_EQ(info.dwFileVersionMS, c.ms) << c.statement;
        EXPECT_EQ(info.dwFileVersionLS, c.ls) << c.statement;
    }
}

TEST(VersionBlock, MissingFileVersionString)
{
    VersionBuffer buffer = CompileVersion("1 VERSIONINFO FILEVERSION 1,0,0,0\n"
                                          "BEGIN\n"
                                          "  BLOCK \"StringFileInfo\" BEGIN\n"
                                          "    BLOCK \"040904b0\" BEGIN VALUE \"InternalName\", \"Cardivue\" END\n"
                                          "  END\n"
                                          "END\n");
    EXPECT_EQ(QueryText(buffer.data(), L"\\StringFileInfo\\040904b0\\InternalName"), L"Cardivue");
    // The FILEVERSION statement fills only the fixed information; no string is made up from it. In
    // the same way no translation appears without a VarFileInfo block.
    EXPECT_EQ(QueryText(buffer.data(), L"\\StringFileInfo\\040904b0\\FileVersion"), std::nullopt);
    EXPECT_EQ(QueryText(buffer.data(), L"\\VarFileInfo\\Translation"), std::nullopt);
}

TEST(VersionBlock, ModuleScriptIsAReleaseVersion)
{
    // Unlike the tests above, this one parses the application's own script from the source tree,
    // so changing the version there means changing the expectations here.
    const auto script = rc::ParseResourceScript(std::filesystem::path(CARDIVUE_SOURCE_DIR) / "resources/Cardivue.rc",
                                                rc::DiskFileReader());
    const auto resources = script.Resources();
    const rc::Resource* version = nullptr;
    for (const auto& resource : resources) {
        // 16 is RT_VERSION. The pointer kept here leads into resources, which must outlive its use
        // below.
        if (resource.type == rc::ResourceName::Id(16))
            version = &resource;
    }
    // Fatal, because the lines below go through the pointer.
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->name, rc::ResourceName::Id(1));
    VersionBuffer buffer{std::vector<uint32_t>(version->data.size() + 16)};
    std::memcpy(buffer.data(), version->data.data(), version->data.size());

    const VS_FIXEDFILEINFO info = QueryFixed(buffer.data());
    EXPECT_EQ(info.dwFileVersionMS, 0x00010000u);
    // 0x400 is 1024, the last part of the FileVersion string checked below, so the number and the
    // text have to be changed together.
    EXPECT_EQ(LOWORD(info.dwFileVersionLS), 0x400);
    const wchar_t* const base = L"\\StringFileInfo\\040904b0\\";
    EXPECT_EQ(QueryText(buffer.data(), (std::wstring(base) + L"InternalName").c_str()), L"Cardivue");
    EXPECT_EQ(QueryText(buffer.data(), (std::wstring(base) + L"FileVersion").c_str()), L"1.0.0.1024");
    EXPECT_EQ(QueryText(buffer.data(), (std::wstring(base) + L"CompanyName").c_str()), L"Cardivue");
    EXPECT_EQ(QueryText(buffer.data(), (std::wstring(base) + L"ProductName").c_str()), L"Cardivue");
    EXPECT_EQ(QueryText(buffer.data(), (std::wstring(base) + L"FileDescription").c_str()), L"ECG beat analysis");
}

} // namespace
