// Writing the clipboard's contents: text as UTF-8, a metafile as its calls and as a picture.
#include "host/app/ClipboardWriter.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Writes clipboard contents into a directory and compares the resulting file names, text bytes and
// picture size with exact values. The fixture names a temporary directory after the running test
// and removes it afterwards, and it sets fixed screen metrics so that metafile frames have a known
// pixel size. Read opens files in binary mode, which keeps line ends and UTF-8 bytes as they were
// written.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ClipboardWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("cardivue-clip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    // 4 pixels a millimetre, so 0.01 mm frames are whole pixels.
    platform::ScreenMetricsScope screen_{platform::ScreenMetrics{1000, 1000, 250, 250, 96, 96, 32}};
};

TEST_F(ClipboardWriterTest, WritesTextAsUtf8AndAMetafileAsCallsAndPicture)
{
    const RECT frame{0, 0, 1000, 500}; // 40 x 20 pixels
    HDC mf = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const RECT box{10, 5, 30, 15};
    FillRect(mf, &box, red);
    // The brush goes before the metafile is closed, so the recorded call must carry its own copy
    // of the colour to give #FF0000 below.
    DeleteObject(red);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);

    const ClipboardContents contents{std::wstring(L"QT\t\u00b5s\r\n"), emf};
    const std::vector<std::string> files = WriteClipboardContents(contents, dir_.string());
    const std::string base = (dir_ / "clipboard").string();
    EXPECT_EQ(files, (std::vector<std::string>{base + ".txt", base + "-metafile.txt", base + "-metafile.png"}));
    EXPECT_EQ(Read(base + ".txt"), "QT\t\xc2\xb5s\r\n");
    EXPECT_EQ(Read(base + "-metafile.txt"), "FillRects [10,5,30,15] #FF0000\n");
    const std::string png = Read(base + "-metafile.png");
    ASSERT_GE(png.size(), 24u);
    // PNG stores numbers with the high byte first. The 8-byte signature, 4-byte length and 4-byte
    // chunk name put the width at byte 16 and the height at byte 20, which is why at least 24
    // bytes are required.
    const auto word = [&png](int at) {
        return static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
               static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(word(16), 40);
    EXPECT_EQ(word(20), 20);
    DeleteEnhMetaFile(emf);
}

TEST_F(ClipboardWriterTest, AnEmptyFrameGivesNoPictureAndNothingGivesNoFiles)
{
    const RECT frame{0, 0, 0, 0};
    HENHMETAFILE emf = CloseEnhMetaFile(CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr));
    const std::string base = (dir_ / "clipboard").string();
    // Without text there is no .txt file, and a frame of no size leaves out the .png, yet the list
    // of calls is still written.
    EXPECT_EQ(WriteClipboardContents({std::nullopt, emf}, dir_.string()),
              std::vector<std::string>{base + "-metafile.txt"});
    EXPECT_TRUE(WriteClipboardContents({}, dir_.string(), "none").empty());
    DeleteEnhMetaFile(emf);
}

} // namespace
