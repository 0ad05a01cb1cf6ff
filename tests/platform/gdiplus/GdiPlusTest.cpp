// GDI+ images and drawing: PNG decoding and its refusals, bitmaps from GDI and resources, alpha
// blending on DCs and images, clips, and the remap and colour-matrix adjustments image buttons use.
#include "platform/com/MemoryStream.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdiplus/GdiPlus.h"
#include "platform/win32/Library.h"
#include "platform/win32/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;

// The whole file is read as raw bytes. A file that does not open gives an empty vector rather than
// an error here, so the caller sees it as a bitmap that fails to decode.
std::vector<BYTE> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(CARDIVUE_SOURCE_DIR) + "/tests/data/png/" + name, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// A decoding failure is never a null pointer: the Bitmap is still returned and its GetLastStatus
// tells the result. The test's own reference to the stream ends right after construction, so
// whatever the bitmap needs from the stream it must have read or referenced by then.
std::unique_ptr<Bitmap> FromBytes(std::vector<BYTE> bytes)
{
    auto* stream = new platform::MemoryStream(STGM_READ, std::move(bytes));
    auto bitmap = std::make_unique<Bitmap>(stream);
    stream->Release();
    return bitmap;
}

// A failed GetPixel is recorded by the EXPECT but does not stop the test; the value returned is
// then just what c held.
ARGB PixelOf(const Bitmap& bitmap, int x, int y)
{
    Color c;
    EXPECT_EQ(bitmap.GetPixel(x, y, &c), Ok);
    return c.GetValue();
}

// A memory DC over a white 32-bit bitmap.
struct WhiteDc {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    // The order of the members matters: they are initialised as declared, and old's initialiser
    // uses both dc and bitmap.
    HGDIOBJ old;
    WhiteDc(int width, int height) : bitmap(CreateBitmap(width, height, 1, 32, nullptr)), old(SelectObject(dc, bitmap))
    {
        const RECT all{0, 0, width, height};
        // CreateBitmap was given no bits, so the pixels are undefined until this fill. The stock
        // brush is not deleted.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~WhiteDc()
    {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// ARGB holds red above blue, while a COLORREF holds red in its lowest byte: kRed is 0xFFFF0000 but
// RGB(255, 0, 0) is 0x000000FF. These constants therefore compare with PixelOf, not with GetPixel.
constexpr ARGB kLightGrey = 0xFFC0C0C0, kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// GDI+ is started before each test and shut down after it. The images and Graphics of a test are
// locals of its body, so they are gone before TearDown ends the session they need.
class GdiPlusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }

    // A 32-bit ARGB image of one colour.
    static std::unique_ptr<Bitmap> Filled(int width, int height, ARGB colour)
    {
        auto bitmap = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
        // g keeps pointing at a live image while the function returns, because the unique_ptr
        // hands over the heap object without moving it.
        Graphics g(bitmap.get());
        SolidBrush brush{Color(colour)};
        g.FillRectangle(&brush, 0, 0, width, height);
        return bitmap;
    }

private:
    ULONG_PTR token_ = 0;
};

TEST_F(GdiPlusTest, StartupTakesVersionOneOnly)
{
    // A token of its own keeps the refused startup away from token_, which TearDown still has to
    // shut down.
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    input.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
}

TEST_F(GdiPlusTest, PngsDecodeWithTheirFormat)
{
    struct Case {
        const char* file;
        PixelFormat format;
        ARGB lastColumn;
    };
    // Both pictures have light grey in columns 0 and 1 and red in column 2; they differ in column
    // 3. The expected 0x80FF0000 keeps red at 255 beside alpha 128, so pixels are read back
    // without being multiplied by their alpha.
    const Case cases[] = {
        {"grey-red-rgb.png", PixelFormat24bppRGB, kRed},
        {"grey-red-rgba.png", PixelFormat32bppARGB, 0x80FF0000},
    };
    for (const Case& c : cases) {
        const auto bitmap = FromBytes(ReadFixture(c.file));
        ASSERT_EQ(bitmap->GetLastStatus(), Ok) << c.file;
        EXPECT_EQ(bitmap->GetPixelFormat(), c.format) << c.file;
        EXPECT_EQ(bitmap->GetWidth(), 4u);
        EXPECT_EQ(bitmap->GetHeight(), 2u);
        EXPECT_EQ(PixelOf(*bitmap, 0, 1), kLightGrey) << c.file;
        EXPECT_EQ(PixelOf(*bitmap, 2, 0), kRed) << c.file;
        EXPECT_EQ(PixelOf(*bitmap, 3, 1), c.lastColumn) << c.file;
    }
}

TEST_F(GdiPlusTest, StreamsThatHoldNoWholeImageFail)
{
    const std::vector<BYTE> good = ReadFixture("grey-red-rgb.png");
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    // A PNG's signature takes 8 bytes and its header chunk 25 (length 4, type 4, data 13, checksum
    // 4), hence 33 for the header alone. The ranges are built before anything is checked, so the
    // good file must hold at least 50 bytes.
    const Case cases[] = {
        {"empty", {}},
        {"not a PNG", std::vector<BYTE>(100, 0x41)},
        {"cut inside the image data", std::vector<BYTE>(good.begin(), good.begin() + 50)},
        {"only the header", std::vector<BYTE>(good.begin(), good.begin() + 33)},
        {"wider than 16384", ReadFixture("too-wide.png")},
    };
    for (const Case& c : cases) {
        const auto bitmap = FromBytes(c.bytes);
        // This must be the first status query after construction: reading the status resets it to
        // Ok, which the next line relies on.
        EXPECT_EQ(bitmap->GetLastStatus(), InvalidParameter) << c.what;
        EXPECT_EQ(bitmap->GetLastStatus(), Ok) << "the status is read once";
        EXPECT_EQ(bitmap->GetWidth(), 0u) << c.what;
    }
    // The cast picks the stream constructor; a bare nullptr would also fit the constructors that
    // take other pointers.
    Bitmap none(static_cast<IStream*>(nullptr));
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
}

TEST_F(GdiPlusTest, NewBitmapsCheckTheirSize)
{
    struct Case {
        INT width, height;
        PixelFormat format;
        Status status;
        ARGB pixel;
    };
    // A format without alpha reads back as opaque, so a new 24-bit image is 0xFF000000 where a new
    // ARGB one is fully transparent. The width 16385 is one past the largest accepted.
    const Case cases[] = {
        {3, 2, PixelFormat32bppARGB, Ok, 0x00000000},
        {3, 2, PixelFormat24bppRGB, Ok, 0xFF000000},
        {0, 2, PixelFormat32bppARGB, InvalidParameter, 0},
        {16385, 1, PixelFormat32bppARGB, InvalidParameter, 0},
        {3, 2, 0x00030101, InvalidParameter, 0},
    };
    for (const Case& c : cases) {
        Bitmap bitmap(c.width, c.height, c.format);
        EXPECT_EQ(bitmap.GetLastStatus(), c.status) << c.width;
        if (c.status == Ok) {
            // (2, 1) is the last pixel of a 3 x 2 image, so the read also shows that the full size
            // is there.
            EXPECT_EQ(PixelOf(bitmap, 2, 1), c.pixel);
        }
    }
}

TEST_F(GdiPlusTest, GdiBitmapsKeepTheirPixels)
{
    HBITMAP deep = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, deep);
    SetPixel(dc, 1, 0, RGB(10, 20, 30));
    // A bitmap must not be selected into a DC while GDI+ reads it from its handle.
    SelectObject(dc, old);
    Bitmap fromDeep(deep, nullptr);
    EXPECT_EQ(fromDeep.GetPixelFormat(), PixelFormat32bppRGB);
    // The fourth byte of a GDI bitmap's pixel is not taken as alpha, so the pixel comes out
    // opaque: 10, 20, 30 are 0x0A, 0x14, 0x1E.
    EXPECT_EQ(PixelOf(fromDeep, 1, 0), 0xFF0A141Eu);

    BITMAPINFO info{};
    // The positive height makes the rows run bottom-up, so byte 0 of the bits belongs to row 1 of
    // the image, and a 24-bit pixel stores blue first.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    static_cast<BYTE*>(bits)[0] = 0xFF; // bottom-left pixel blue
    Bitmap fromSection(section, nullptr);
    EXPECT_EQ(fromSection.GetPixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(PixelOf(fromSection, 0, 1), kBlue);

    Bitmap dead(reinterpret_cast<HBITMAP>(99999), nullptr);
    EXPECT_EQ(dead.GetLastStatus(), InvalidParameter);
    // Making a Bitmap from a handle does not hand the handle over, so the test deletes both.
    DeleteObject(deep);
    DeleteObject(section);
    DeleteDC(dc);
}

// RT_BITMAP resources: a packed 24-bit DIB of 2 x 1 (red, green) and one whose bits are cut short.
const BYTE kDib[] = {40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0, 0};
// Both entries share one array and differ in name and size. A row of two 24-bit pixels is 6 bytes,
// padded to 8, so the whole DIB is 40 + 8 = 48 bytes; the second entry declares 44, half of the
// row it needs.
const platform::ResourceEntry kEntries[] = {
    {{nullptr, 2}, {nullptr, 7}, 0x0409, kDib, sizeof kDib},
    {{nullptr, 2}, {nullptr, 8}, 0x0409, kDib, sizeof kDib - 4},
};
const platform::ResourceTable kTable{"gdiplus test bitmaps", kEntries, std::size(kEntries), false};

TEST_F(GdiPlusTest, BitmapResourcesDecodeWithBoundsChecks)
{
    platform::RegisterResourceTable(kTable);
    const HINSTANCE self = platform::ThisModuleHandle();
    // FromResource reports failure by returning null, unlike the constructors, and the caller owns
    // what it returns.
    std::unique_ptr<Bitmap> bitmap(Bitmap::FromResource(self, MAKEINTRESOURCEW(7)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat24bppRGB);
    EXPECT_EQ(bitmap->GetWidth(), 2u);
    EXPECT_EQ(PixelOf(*bitmap, 0, 0), kRed);
    EXPECT_EQ(PixelOf(*bitmap, 1, 0), 0xFF00FF00u);
    EXPECT_EQ(Bitmap::FromResource(self, MAKEINTRESOURCEW(8)), nullptr) << "bits cut short";
    EXPECT_EQ(Bitmap::FromResource(self, MAKEINTRESOURCEW(9)), nullptr) << "no such resource";
    platform::UnregisterResourceTable(kTable);
}

TEST_F(GdiPlusTest, FillsBlendOntoDcsInsideTheClip)
{
    const WhiteDc canvas(20, 20);
    const HDC dc = canvas.dc;
    {
        // The block ends the Graphics before the pixels are read through the DC.
        Graphics g(dc);
        g.SetClip(Rect(2, 2, 10, 10));
        // The first clip covers columns 2 to 11 and this one columns 0 to 7, which leaves 2 to 7.
        // Without the intersect mode the second would replace the first, and (1, 5) would be
        // painted.
        g.SetClip(Rect(0, 0, 8, 20), CombineModeIntersect);
        // With alpha 0x14 = 20, green 126 gives 255 - 20 * 129 / 255 = 244.9, so 245, and blue 210
        // gives 251.5, expected as 251.
        SolidBrush tint{Color(0x14007ED2)};
        EXPECT_EQ(g.FillRectangle(&tint, 0, 0, 20, 20), Ok);
    }
    // Alpha 20 of (0, 126, 210) over white: 255 - 20 * (255 - c) / 255 per channel.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(235, 245, 251));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(235, 245, 251));
    EXPECT_EQ(GetPixel(dc, 8, 5), RGB(255, 255, 255)) << "outside the intersected clip";
    EXPECT_EQ(GetPixel(dc, 1, 5), RGB(255, 255, 255)) << "outside the first clip";
}

TEST_F(GdiPlusTest, RemapClearsLightGreyOfImagesWithoutAlpha)
{
    // Image buttons remap light grey to transparent for every image that is not 32-bit ARGB.
    ColorMap toClear{Color(kLightGrey), Color(0x00000000)};
    for (const char* file : {"grey-red-rgb.png", "grey-red-rgba.png"}) {
        const auto image = FromBytes(ReadFixture(file));
        ImageAttributes attributes;
        // The ARGB picture gets no remap table and serves as the counterpart: its grey must
        // survive.
        if (image->GetPixelFormat() != PixelFormat32bppARGB)
            attributes.SetRemapTable(1, &toClear);
        // The blue canvas tells the outcomes apart: a grey pixel remapped to transparent lets blue
        // show through, and one left alone covers it.
        const auto canvas = Filled(4, 2, kBlue);
        Graphics g(canvas.get());
        ASSERT_EQ(g.DrawImage(image.get(), Rect(0, 0, 4, 2), 0, 0, 4, 2, UnitPixel, &attributes), Ok);
        const bool cleared = image->GetPixelFormat() == PixelFormat24bppRGB;
        EXPECT_EQ(PixelOf(*canvas, 0, 0), cleared ? kBlue : kLightGrey) << file;
        EXPECT_EQ(PixelOf(*canvas, 2, 0), kRed) << file;
    }
}

TEST_F(GdiPlusTest, DisabledMatrixTurnsColoursToBluishGrey)
{
    // Each of red, green and blue adds (0.2229, 0.2229, 0.2463); 0.4 more on every channel.
    ColorMatrix disabled{};
    // Rows of the matrix are input channels and columns are output channels. Row 3 passes alpha
    // through, and row 4 is added whatever the input, so black still becomes 255 * 0.4 = 102.
    for (int i = 0; i < 3; ++i) {
        disabled.m[i][0] = 0.2229f;
        disabled.m[i][1] = 0.2229f;
        disabled.m[i][2] = 0.2463f;
    }
    disabled.m[3][3] = 1;
    disabled.m[4][0] = disabled.m[4][1] = disabled.m[4][2] = 0.4f;
    disabled.m[4][4] = 1;
    ImageAttributes attributes;
    ASSERT_EQ(attributes.SetColorMatrix(&disabled), Ok);
    struct Case {
        ARGB in;
        int r, g, b;
    };
    // S = (R + G + B) / 255; channel = 255 (0.2229 S + 0.4), blue 255 (0.2463 S + 0.4).
    const Case cases[] = {
        {0xFF808080, 188, 188, 197}, // S = 1.5059
        {0xFFFF0000, 159, 159, 165}, // S = 1
        {0xFF000000, 102, 102, 102}, // S = 0
    };
    for (const Case& c : cases) {
        const auto source = Filled(2, 2, c.in);
        const auto canvas = Filled(2, 2, 0xFFFFFFFF);
        Graphics g(canvas.get());
        ASSERT_EQ(g.DrawImage(source.get(), Rect(0, 0, 2, 2), 0, 0, 2, 2, UnitPixel, &attributes), Ok);
        const Color out(PixelOf(*canvas, 1, 1));
        // One step of tolerance allows for rounding: pure red gives 255 * 0.6229 = 158.8 here.
        EXPECT_NEAR(out.GetR(), c.r, 1) << std::hex << c.in;
        EXPECT_NEAR(out.GetG(), c.g, 1) << std::hex << c.in;
        EXPECT_NEAR(out.GetB(), c.b, 1) << std::hex << c.in;
        EXPECT_EQ(out.GetA(), 255);
    }
}

TEST_F(GdiPlusTest, DrawImageScalesOntoDcs)
{
    const auto image = FromBytes(ReadFixture("grey-red-rgba.png"));
    const WhiteDc canvas(16, 8);
    const HDC dc = canvas.dc;
    {
        Graphics g(dc);
        // Twice the size at (4, 2): columns 4-7 grey, 8-11 red, 12-15 half-transparent red.
        ASSERT_EQ(g.DrawImage(image.get(), Rect(4, 2, 8, 4), 0, 0, 4, 2, UnitPixel, nullptr), Ok);
        EXPECT_EQ(g.DrawImage(image.get(), Rect(0, 0, 4, 2), 0, 0, 4, 2, UnitInch, nullptr), InvalidParameter);
        // This overload takes only a point and draws 4 x 2 pixels, columns 12 to 15 and rows 6 to
        // 7, ending exactly at the canvas's corner and clear of the scaled copy.
        EXPECT_EQ(g.DrawImage(image.get(), 12, 6), Ok);
    }
    EXPECT_EQ(GetPixel(dc, 4, 2), RGB(192, 192, 192));
    // The scaled copy fills columns 4 to 11 and rows 2 to 5, each source pixel becoming 2 x 2.
    // This is the far corner of the red pixel's block; the next two reads lie just left of and
    // just above the copy.
    EXPECT_EQ(GetPixel(dc, 9, 5), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 3, 2), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 10, 1), RGB(255, 255, 255));
    // At a point, own size: column 15 has alpha 128 over white.
    EXPECT_EQ(GetPixel(dc, 14, 6), RGB(255, 0, 0));
    // Red stays 255, while green and blue fall to 255 - 128 = 127.
    EXPECT_EQ(GetPixel(dc, 15, 7), RGB(255, 127, 127));
}

} // namespace
