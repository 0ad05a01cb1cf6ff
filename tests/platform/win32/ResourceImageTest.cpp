// PNG resources: a user-defined type served by FindResourceW / LoadResource / LockResource /
// SizeofResource, and the module's command images.
#include "platform/rc/ScriptParser.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks PNG data reached by two routes: through the resource functions on a loaded library, and
// through the script parser on the module's resource script. The first compares the resource bytes
// with the image file on disk; the second reads fixed offsets in the PNG header. Both take their
// files from the source directory compiled into the test.
const std::filesystem::path kSource(CARDIVUE_SOURCE_DIR);
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Binary mode keeps the CR, LF and 0x1A bytes of a PNG as they are. A file that cannot be opened
// gives an empty string, which the caller has to check for.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// PNG stores its integers with the high byte first: 00 00 00 10 gives 16. Needs four readable
// bytes at `p`. Widening before the shift keeps a high first byte out of the sign bit of an int.
uint32_t BigEndian(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

TEST(ResourceImage, PngOfALibraryIsTheFileAsItStands)
{
    HMODULE module = LoadLibraryW(platform::Utf8ToWide(PLATFORM_TEST_DLL).c_str());
    ASSERT_NE(module, nullptr) << platform::GetLastLoadErrorText();
    const std::string file = ReadFile(kSource / "resources/images/averaging.png");
    ASSERT_FALSE(file.empty());

    // Both spellings must find the resource, since type names are compared without regard to case.
    for (LPCWSTR type : {L"PNG", L"png"}) {
        HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(200), type);
        ASSERT_NE(resource, nullptr);
        const DWORD size = SizeofResource(module, resource);
        EXPECT_EQ(size, file.size());
        const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::memcmp(bytes, kPngSignature, sizeof kPngSignature), 0);
        EXPECT_EQ(std::memcmp(bytes, file.data(), file.size()), 0);
    }
    // One lookup has a wrong id under a known type, the other a known id under a wrong type;
    // neither may fall back to image 200.
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(201), L"PNG"), nullptr);
    EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(200), L"GIF"), nullptr);
    FreeLibrary(module);
}

// Every command image of the module script: a 16x16, 8-bit RGBA PNG.
TEST(ResourceImage, ModuleCommandImagesAre16x16Rgba)
{
    const auto resources =
        rc::ParseResourceScript(kSource / "resources/Cardivue.rc", rc::DiskFileReader()).Resources();
    for (uint16_t id = 124; id <= 130; ++id) {
        // Adds the id to a failure message, as the checks below do not name it.
        SCOPED_TRACE(id);
        const rc::Resource* image = nullptr;
        for (const auto& resource : resources) {
            if (resource.type == rc::ResourceName::Name(L"png") && resource.name == rc::ResourceName::Id(id))
                image = &resource;
        }
        ASSERT_NE(image, nullptr);
        const auto& b = image->data;
        // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum
        // 4. More than 33 bytes means that something follows the header, and it keeps the fixed
        // offsets below within the data.
        ASSERT_GT(b.size(), 33u);
        EXPECT_EQ(std::memcmp(b.data(), kPngSignature, sizeof kPngSignature), 0);
        // The chunk type comes after the 8-byte signature and the 4-byte chunk length; its data
        // starts at 16.
        EXPECT_EQ(std::memcmp(b.data() + 12, "IHDR", 4), 0);
        EXPECT_EQ(BigEndian(b.data() + 16), 16u);  // width
        EXPECT_EQ(BigEndian(b.data() + 20), 16u);  // height
        EXPECT_EQ(b[24], 8);                       // bits per channel
        EXPECT_EQ(b[25], 6);                       // colour type: RGBA
    }
}

} // namespace
