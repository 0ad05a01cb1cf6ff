// Metafiles: the recorded call list, playing into another rectangle, the Windows-metafile bits and
// their reading.
#include "GdiFixture.h"

#include "platform/win32/Errors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// 4 pixels a millimetre: 0.01 mm frames convert to whole pixels.
constexpr platform::ScreenMetrics kExactScreen{1000, 1000, 250, 250, 96, 96, 32};

class MetafileTest : public GdiFixture {
protected:
    void SetUp() override
    {
        // The base runs first and last, so the metafile count is taken and compared while the
        // fixture's DC is still there.
        GdiFixture::SetUp();
        metafiles_ = platform::LiveMetafileCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(platform::LiveMetafileCount(), metafiles_) << "a metafile leaked";
        GdiFixture::TearDown();
    }

    // A metafile of side x side screen pixels (0.01 mm frame of the exact screen).
    HDC NewMetafileDc(int side = kSize)
    {
        // 1000 pixels over 250 mm are 4 a millimetre, so one pixel is 0.25 mm or 25 frame units. A
        // side of 64 gives 1600 units, exactly 64 pixels with nothing to round.
        const RECT frame{0, 0, side * 25, side * 25};
        HDC mf = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
        EXPECT_NE(mf, nullptr);
        return mf;
    }

    static std::vector<std::uint8_t> WinBits(HENHMETAFILE emf)
    {
        // Called twice: without a buffer it returns the size needed, then it fills a buffer of
        // just that size.
        const UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr);
        std::vector<std::uint8_t> bits(size);
        EXPECT_EQ(GetWinMetaFileBits(emf, size, bits.data(), MM_ANISOTROPIC, nullptr), size);
        return bits;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the DCs and metafiles
    // of a test are made under the same screen metrics.
    platform::ScreenMetricsScope screen_{kExactScreen};

private:
    std::size_t metafiles_ = 0;
};

// Shapes whose coordinates are all even, drawn at scale (1 or 1/2).
void DrawShapes(HDC hdc, double scale)
{
    // The cast cuts off fractions, which is harmless only while the coordinates are even: 28 at
    // scale 0.5 is exactly 14. An odd one would make the direct drawing differ from the played
    // one.
    const auto s = [scale](int v) { return static_cast<int>(v * scale); };
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT box{s(4), s(4), s(20), s(12)};
    FillRect(hdc, &box, red);
    HGDIOBJ oldBrush = SelectObject(hdc, red);
    // Drawn with the DC's own black pen and the red brush. The right and bottom edges are left
    // out, so the outline's last corner is (59, 23).
    Rectangle(hdc, s(28), s(4), s(60), s(24));
    SelectObject(hdc, oldBrush);
    HPEN blue = CreatePen(PS_SOLID, 1, kBlue);
    HGDIOBJ oldPen = SelectObject(hdc, blue);
    MoveToEx(hdc, s(4), s(40), nullptr);
    LineTo(hdc, s(60), s(56));
    SelectObject(hdc, oldPen);
    SaveDC(hdc);
    // Cuts the next fill from 40 columns to 16. The save and restore around it keep the clip from
    // reaching later drawing.
    IntersectClipRect(hdc, s(0), s(32), s(16), s(64));
    const RECT clipped{s(0), s(32), s(40), s(64)};
    FillRect(hdc, &clipped, red);
    RestoreDC(hdc, -1);
    // The pen and brush were selected out above, so they can be deleted.
    DeleteObject(blue);
    DeleteObject(red);
}

TEST_F(MetafileTest, DescribeListsTheCallsInOrderWithTheirValues)
{
    HDC mf = NewMetafileDc();
    // Switched on before any text is recorded so that its position doesn't depend on installed
    // fonts. It is switched off again ahead of the first ASSERT, which could otherwise leave the
    // test with it on.
    platform::UseFixedMetricFont(true);
    LOGFONTW lf{};
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::wcscpy(lf.lfFaceName, L"Test Fixed");
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ oldFont = SelectObject(mf, font);
    HBRUSH red = CreateSolidBrush(kRed);
    HGDIOBJ oldBrush = SelectObject(mf, red);

    // Moving makes no entry of its own; together with LineTo it becomes one Polyline, listed with
    // its end point.
    MoveToEx(mf, 10, 10, nullptr);
    LineTo(mf, 30, 10);
    Rectangle(mf, 5, 5, 20, 15);
    const RECT fill{0, 0, 4, 4};
    FillRect(mf, &fill, red);
    // The text hangs from y = 40, and the list gives its baseline, 40 + 9 = 49. The background
    // runs from 2 to 2 + 2 * 6 = 14 and from 40 to 40 + 9 + 2 = 51.
    TextOutW(mf, 2, 40, L"ab", 2);
    // The clip isn't listed as a call either; it shows up on the entries recorded after it.
    IntersectClipRect(mf, 0, 0, 8, 8);
    SetPixel(mf, 3, 3, kBlue);
    const RECT far{5000, 0, 5010, 10};
    // This fill is outside the frame and the clip, yet it must be kept, with the clip noted beside
    // it.
    FillRect(mf, &far, red);

    SelectObject(mf, oldBrush);
    SelectObject(mf, oldFont);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    platform::UseFixedMetricFont(false);
    ASSERT_NE(emf, nullptr);
    // Test Fixed at 11 px: ascent 9, descent 2, advances 6; the opaque background covers the cells.
    const std::vector<std::string> expected = {
        "Polyline (10,10) (30,10) pen 0 1 #000000",
        "Rectangle [5,5,20,15] pen 0 1 #000000 brush #FF0000",
        "FillRects [0,0,4,4] #FF0000",
        "Text (2,49) \"ab\" font \"Test Fixed\" -11 400 #000000 opaque [2,40,14,51] #FFFFFF",
        "SetPixel (3,3) #0000FF clip [0,0,8,8]",
        "FillRects [5000,0,5010,10] #FF0000 clip [0,0,8,8]",
    };
    EXPECT_EQ(platform::DescribeMetafile(emf), expected);
    EXPECT_EQ(DeleteEnhMetaFile(emf), TRUE);
    // A second deletion must fail, and describing the dead handle gives an empty list.
    EXPECT_EQ(DeleteEnhMetaFile(emf), FALSE) << "a dead handle";
    EXPECT_TRUE(platform::DescribeMetafile(emf).empty());
    DeleteObject(red);
    DeleteObject(font);
}

TEST_F(MetafileTest, NothingOutsideTheReferenceDeviceIsLostWhileRecording)
{
    HDC mf = NewMetafileDc();
    HBRUSH red = CreateSolidBrush(kRed);
    // Beyond the 1000 pixels of the screen on the right and above its top edge, with no clip set.
    const RECT far{5000, -20, 5010, 10};
    FillRect(mf, &far, red);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    EXPECT_EQ(platform::DescribeMetafile(emf), std::vector<std::string>{"FillRects [5000,-20,5010,10] #FF0000"});
    DeleteEnhMetaFile(emf);
    DeleteObject(red);
}

TEST_F(MetafileTest, PlayingAtHalfSizeMatchesDrawingAtHalfSize)
{
    HDC mf = NewMetafileDc();
    DrawShapes(mf, 1.0);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    ASSERT_NE(emf, nullptr);

    const RECT half{0, 0, kSize / 2, kSize / 2};
    // The 64-pixel frame is mapped onto 32 pixels, so every coordinate is halved.
    ASSERT_EQ(PlayEnhMetaFile(dc, emf, &half), TRUE);

    HDC direct = CreateCompatibleDC(nullptr);
    HBITMAP directBits = CreateBitmap(kSize, kSize, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(direct, directBits);
    HBRUSH white = CreateSolidBrush(kWhite);
    const RECT all{0, 0, kSize, kSize};
    FillRect(direct, &all, white);
    // The yardstick: the same shapes drawn straight onto an equal white bitmap at scale 0.5.
    DrawShapes(direct, 0.5);

    struct Probe {
        const char* what;
        int x, y;
    };
    // Places follow from the halved shapes: the fill is columns 2 to 9, so 10 is already outside.
    // The rectangle's last corner is (29, 11), the line runs from (2, 20) to (30, 28), and the
    // clip keeps columns 0 to 7.
    const Probe probes[] = {
        {"fill inside", 5, 4},      {"fill right edge left out", 10, 4}, {"rectangle outline", 14, 2},
        {"rectangle inside", 20, 8}, {"rectangle corner", 29, 11},        {"line under the clipped fill", 2, 20},
        {"line middle", 16, 24},    {"line end left out", 30, 28},       {"clip keeps", 7, 20},
        {"clip cuts", 8, 20},       {"clip cuts further", 18, 28},       {"outside the half", 40, 40},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(GetPixel(dc, p.x, p.y), GetPixel(direct, p.x, p.y)) << p.what;
    // The picture is really there, not white everywhere on both sides.
    EXPECT_EQ(GetPixel(dc, 5, 4), kRed);
    EXPECT_EQ(GetPixel(dc, 14, 2), kBlack);
    EXPECT_EQ(GetPixel(dc, 16, 24), kBlue);
    EXPECT_EQ(GetPixel(dc, 7, 20), kRed);
    EXPECT_EQ(GetPixel(dc, 8, 20), kWhite);

    SelectObject(direct, old);
    DeleteObject(directBits);
    DeleteObject(white);
    DeleteDC(direct);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileTest, HeaderCarriesTheFrameAndTheReference)
{
    HDC printer = CreateDCW(L"pdf", L"PDF Printer", nullptr, nullptr);
    // In units of 0.01 mm, this is 210 x 148.5 mm.
    const RECT frame{0, 0, 21000, 14850};
    HDC mf = CreateEnhMetaFileW(printer, nullptr, &frame, nullptr);
    EXPECT_EQ(GetDeviceCaps(mf, LOGPIXELSX), 300) << "a metafile DC answers its reference's capabilities";
    EXPECT_EQ(GetDeviceCaps(mf, HORZRES), 2480);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    ENHMETAHEADER header{};
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    // One byte too few gives 0. With no buffer at all, the call above returns the size needed.
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof header - 1, &header), 0u);
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof header, &header), sizeof(ENHMETAHEADER));
    EXPECT_EQ(header.rclFrame.right, 21000);
    EXPECT_EQ(header.rclFrame.bottom, 14850);
    EXPECT_EQ(header.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(header.szlDevice.cx, 2480);
    EXPECT_EQ(header.szlMillimeters.cy, 297);
    // 210 mm at 2480 px / 210 mm, 148.5 mm at 3508 px / 297 mm; bounds are inclusive.
    EXPECT_EQ(header.rclBounds.right, 2479);
    // 148.5 * 3508 / 297 is 1754 rows, and the last one has the number 1753.
    EXPECT_EQ(header.rclBounds.bottom, 1753);
    DeleteEnhMetaFile(emf);
    DeleteDC(printer);
}

TEST_F(MetafileTest, RefusesFileNamesAndDeadReferences)
{
    EXPECT_EQ(CreateEnhMetaFileW(nullptr, L"picture.emf", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    HDC dead = CreateCompatibleDC(nullptr);
    // Deleted first, so that the reference handed over below is a handle that once was valid.
    DeleteDC(dead);
    EXPECT_EQ(CreateEnhMetaFileW(dead, nullptr, nullptr, nullptr), nullptr);
    // The fixture's own DC must survive the refusal, because TearDown still uses it.
    EXPECT_EQ(CloseEnhMetaFile(dc), nullptr) << "a memory DC is no metafile DC";
}

TEST_F(MetafileTest, WinMetaFileBitsNeverGoPastTheBuffer)
{
    HDC mf = NewMetafileDc();
    DrawShapes(mf, 1.0);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    const UINT size = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr);
    ASSERT_GT(size, 0u);

    constexpr std::uint8_t kGuard = 0xA5;
    // Sixteen bytes more than needed, all set to the guard value, so a write past the size shows
    // up.
    std::vector<std::uint8_t> buffer(size + 16, kGuard);
    // One byte short must give nothing at all, not a partial result.
    EXPECT_EQ(GetWinMetaFileBits(emf, size - 1, buffer.data(), MM_ANISOTROPIC, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    for (UINT i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kGuard) << "a too small buffer stays untouched, byte " << i;
    EXPECT_EQ(GetWinMetaFileBits(emf, size, buffer.data(), MM_ANISOTROPIC, nullptr), size);
    for (UINT i = size; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kGuard) << "past the size, byte " << i;

    HMETAFILE wmf = SetMetaFileBitsEx(size, buffer.data());
    ASSERT_NE(wmf, nullptr);
    // Going through the bits and back must keep every listed call, with its values and clip.
    EXPECT_EQ(platform::DescribeMetafile(wmf), platform::DescribeMetafile(emf));
    EXPECT_EQ(DeleteMetaFile(wmf), TRUE);
    EXPECT_EQ(DeleteMetaFile(wmf), FALSE);
    DeleteEnhMetaFile(emf);
}

TEST_F(MetafileTest, DamagedBitsAreRefused)
{
    HDC mf = NewMetafileDc();
    DrawShapes(mf, 1.0);
    platform::UseFixedMetricFont(true);
    // Adds a text record to the shapes, so the cuts and changed bytes below also fall within a
    // string.
    TextOutW(mf, 0, 0, L"x", 1);
    platform::UseFixedMetricFont(false);
    HENHMETAFILE emf = CloseEnhMetaFile(mf);
    const std::vector<std::uint8_t> bits = WinBits(emf);
    DeleteEnhMetaFile(emf);

    // Tries every shorter length from 0 up, so a cut inside the header, between records and within
    // a record are all met.
    for (std::size_t length = 0; length < bits.size(); ++length)
        ASSERT_EQ(SetMetaFileBitsEx(static_cast<UINT>(length), bits.data()), nullptr) << "cut at " << length;
    // This is the error of the last attempt, one byte short of the whole. It has to be read before
    // the next call can replace it.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(bits.size()), nullptr), nullptr);

    // Returns a copy with the four bytes at offset at replaced, leaving bits intact for the other
    // cases. The offsets count in words: word 17, at byte 68, is the record count, and the first
    // record follows with its kind in word 18 and its size in word 19.
    const auto patched = [&bits](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> copy = bits;
        std::memcpy(copy.data() + at, &value, 4);
        return copy;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::uint8_t> longer = bits;
    longer.push_back(0);
    // Header words: magic, version, kind, mapping mode, frame (4), capabilities (9), record count.
    const Case cases[] = {
        {"other magic", patched(0, 0x464D5643u ^ 0xFFu)},
        {"later version", patched(4, 2)},
        {"enhanced kind", patched(8, 1)},
        {"impossible record count", patched(4 * 17, 0xFFFFFFF0u)},
        {"one record more", patched(4 * 17, 0)},
        {"first record's size past the end", patched(4 * 19, 0x7FFFFFFFu)},
        {"unknown record kind", patched(4 * 18, 77)},
        {"a byte after the last record", longer},
    };
    for (const Case& c : cases) {
        HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(c.data.size()), c.data.data());
        EXPECT_EQ(wmf, nullptr) << c.what;
        // If a case is wrongly accepted, the handle is still released, so the failure isn't
        // reported a second time as a leak.
        if (wmf != nullptr)
            DeleteMetaFile(wmf);
    }
    // Every single byte changed: refused or read within bounds (the sanitizer build checks the latter).
    for (std::size_t at = 0; at < bits.size(); ++at) {
        // Flipping all eight bits makes sure the byte differs from the original, whatever it was.
        // Some changes, such as to a colour or coordinate, may still give readable bits, so either
        // result is accepted and a handle is deleted.
        std::vector<std::uint8_t> copy = bits;
        copy[at] ^= 0xFF;
        if (HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(copy.size()), copy.data()))
            DeleteMetaFile(wmf);
    }
}

} // namespace
