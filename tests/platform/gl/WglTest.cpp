// OpenGL contexts on windows and DIB sections: pixel formats, drawing through the renderer, the copy
// into the window on SwapBuffers and into the bits when GDI reads them, and the call log.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Snapshot.h"
#include "platform/gl/Gl.h"
#include "platform/gl/Wgl.h"
#include "platform/win32/Errors.h"
#include "tests/common/MessageLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using testing_support::WindowFixture;

constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255), kBlue = RGB(0, 0, 255);

// Fields not set here stay zero and so ask for nothing, such as alpha or stencil bits.
PIXELFORMATDESCRIPTOR Descriptor(DWORD flags, BYTE colourBits, BYTE depthBits)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = flags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = colourBits;
    pfd.cDepthBits = depthBits;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}
const PIXELFORMATDESCRIPTOR kWindowFormat = Descriptor(0x25, 32, 32);
const PIXELFORMATDESCRIPTOR kBitmapFormat = Descriptor(0x38, 24, 24);

// White everywhere, a red band across the middle: y from -0.2 to 0.2 of the view, all of x.
void DrawRedStrip()
{
    glClearColor(1, 1, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With both matrices at identity, vertex coordinates are view coordinates from -1 to 1. The
    // band reaches 0.2 of the half height each way: in a picture 80 high, 40 - 8 to 40 + 8, so
    // rows 32 to 47.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Four vertices of a strip make two triangles that share an edge, so they must zigzag bottom,
    // top, bottom, top; going round the rectangle would leave part of it unfilled.
    glBegin(GL_TRIANGLE_STRIP);
    glColor3f(1, 0, 0);
    glVertex3f(-1, -0.2f, 0);
    glVertex3f(-1, 0.2f, 0);
    glVertex3f(1, -0.2f, 0);
    glVertex3f(1, 0.2f, 0);
    glEnd();
}

// The colour of pixel (x, y), counted from the top, of a 24-bit bottom-up DIB's bits.
COLORREF BitsPixel(const void* bits, int width, int height, int x, int y)
{
    // DIB rows are padded to a multiple of 4 bytes: a width of 64 gives 192, which needs no
    // padding, while 10 would give 30, rounded up to 32.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // Rows are stored from the bottom, so row 24 of 48 is stored row 48 - 1 - 24 = 23; with x = 32
    // the pixel starts at byte 23 * 192 + 32 * 3 = 4512, blue first.
    const auto* p = static_cast<const std::uint8_t*>(bits) + static_cast<std::size_t>(height - 1 - y) * stride + x * 3;
    return RGB(p[2], p[1], p[0]);
}

class WglTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        // Both counts are taken before the fixture gets its own DC and compared after TearDown has
        // released it, so a DC or context that a test forgets shows up as a difference.
        contexts_ = platform::LiveGlContextCount();
        dcs_ = platform::LiveDCCount();
        window = Popup({0, 0, 100, 80});
        platform::PumpMessages();
        dc = GetDC(window);
    }
    void TearDown() override
    {
        wglMakeCurrent(nullptr, nullptr);
        ReleaseDC(window, dc);
        WindowFixture::TearDown();
        EXPECT_EQ(platform::LiveGlContextCount(), contexts_) << "a GL context leaked";
        EXPECT_EQ(platform::LiveDCCount(), dcs_) << "a DC leaked";
    }
    // The rectangle is larger than the windows filled here and is in logical coordinates, so call
    // this before moving the DC's origin.
    void Fill(HDC target, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all{0, 0, 1000, 1000};
        FillRect(target, &all, brush);
        DeleteObject(brush);
    }

    HWND window = nullptr;
    HDC dc = nullptr;

private:
    std::size_t contexts_ = 0;
    std::size_t dcs_ = 0;
};

// A 24-bit bottom-up DIB section of 64 x 48 selected into a memory DC.
struct DibTarget {
    static constexpr int kWidth = 64, kHeight = 48;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    BITMAPINFO info{};
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    DibTarget()
    {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        // A positive height makes the rows run bottom-up, the order BitsPixel counts on.
        info.bmiHeader.biHeight = kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~DibTarget()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

TEST_F(WglTest, ChoosesFormatsForWindowsAndBitmaps)
{
    struct Case {
        const char* what;
        PIXELFORMATDESCRIPTOR asked;
        bool windowTakesIt;
        bool bitmapTakesIt;
    };
    const Case cases[] = {
        {"double-buffered window", kWindowFormat, true, false},
        {"bitmap with GDI", kBitmapFormat, false, true},
    };
    for (const Case& c : cases) {
        // A window keeps its first format, so each case gets a new one; otherwise the second
        // case's refusal could come from the format set by the first.
        HWND other = Popup({0, 0, 10, 10});
        HDC otherDc = GetDC(other);
        DibTarget dib;
        const int format = ChoosePixelFormat(dc, &c.asked);
        ASSERT_GT(format, 0) << c.what;
        EXPECT_EQ(SetPixelFormat(otherDc, format, &c.asked) != FALSE, c.windowTakesIt) << c.what;
        EXPECT_EQ(SetPixelFormat(dib.dc, format, &c.asked) != FALSE, c.bitmapTakesIt) << c.what;
        ReleaseDC(other, otherDc);
    }
}

TEST_F(WglTest, ChoosePixelFormatRefusesWhatItCannotOffer)
{
    PIXELFORMATDESCRIPTOR wrongSize = kWindowFormat;
    wrongSize.nSize = 20;
    EXPECT_EQ(ChoosePixelFormat(dc, &wrongSize), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    PIXELFORMATDESCRIPTOR indexed = kWindowFormat;
    indexed.iPixelType = PFD_TYPE_COLORINDEX;
    EXPECT_EQ(ChoosePixelFormat(dc, &indexed), 0);
    // This descriptor is well formed, unlike the one with the wrong size, so the error is about
    // the format and not the parameter: double buffering is not offered on a bitmap.
    const PIXELFORMATDESCRIPTOR doubleBitmap = Descriptor(PFD_DRAW_TO_BITMAP | PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL, 24, 24);
    EXPECT_EQ(ChoosePixelFormat(dc, &doubleBitmap), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_EQ(ChoosePixelFormat(reinterpret_cast<HDC>(12345), &kWindowFormat), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WglTest, AWindowKeepsItsFirstFormat)
{
    const int format = ChoosePixelFormat(dc, &kWindowFormat);
    ASSERT_TRUE(SetPixelFormat(dc, format, &kWindowFormat));
    EXPECT_TRUE(SetPixelFormat(dc, format, &kWindowFormat)) << "the same format again";
    const PIXELFORMATDESCRIPTOR single = Descriptor(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI, 32, 24);
    const int another = ChoosePixelFormat(dc, &single);
    ASSERT_GT(another, 0);
    // Without two different indices the refusals below would prove nothing, since setting the same
    // format again succeeds.
    ASSERT_NE(another, format);
    EXPECT_FALSE(SetPixelFormat(dc, another, &single));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    // Another DC of the same window sees the window's format.
    HDC second = GetDC(window);
    // This DC has had no format set through it, yet it refuses the other format and takes the
    // first: the format belongs to the window, not to the DC it was set through.
    EXPECT_FALSE(SetPixelFormat(second, another, &single));
    EXPECT_TRUE(SetPixelFormat(second, format, &kWindowFormat));
    ReleaseDC(window, second);

    HDC screen = GetDC(nullptr);
    EXPECT_FALSE(SetPixelFormat(screen, format, &kWindowFormat)) << "the screen takes no format";
    ReleaseDC(nullptr, screen);
    EXPECT_FALSE(SetPixelFormat(dc, 99, &kWindowFormat));
}

TEST_F(WglTest, ContextsNeedAFormatThatFits)
{
    EXPECT_EQ(wglCreateContext(dc), nullptr) << "no format yet";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &kWindowFormat), &kWindowFormat));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    DibTarget dib;
    // The bitmap gets a valid format of its own, so the failure below comes from the mismatch with
    // the context, not from a missing format.
    ASSERT_TRUE(SetPixelFormat(dib.dc, ChoosePixelFormat(dib.dc, &kBitmapFormat), &kBitmapFormat));
    EXPECT_FALSE(wglMakeCurrent(dib.dc, context)) << "a window context on a bitmap";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_FALSE(wglMakeCurrent(dc, context)) << "a deleted context";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(wglDeleteContext(context));
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr)) << "nothing current is fine";
}

TEST_F(WglTest, SwapBuffersCopiesThePictureIntoTheClientArea)
{
    // Blue is in neither part of the picture, so a pixel still blue after drawing proves that
    // nothing has reached the window yet.
    Fill(dc, kBlue);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &kWindowFormat), &kWindowFormat));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    DrawRedStrip();
    glFinish();
    EXPECT_EQ(platform::PixelAt(window, 50, 40), kBlue) << "nothing shows before the swap";
    // The DC's own mapping does not move the picture.
    SetViewportOrgEx(dc, 30, 30, nullptr);
    // If the swap followed the DC's origin of (30, 30), pixel (0, 40) would lie left of the
    // picture and (50, 5) above it, and both would still be blue.
    ASSERT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(platform::PixelAt(window, 50, 40), kRed);
    EXPECT_EQ(platform::PixelAt(window, 0, 40), kRed);
    EXPECT_EQ(platform::PixelAt(window, 50, 5), kWhite);
    EXPECT_EQ(platform::PixelAt(window, 99, 79), kWhite);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_FALSE(SwapBuffers(dc)) << "no context left";
}

TEST_F(WglTest, SwapBuffersLandsOnWhatShowsOfTheClientAreaNow)
{
    // A child of 50 x 40 that clips its children, its DC taken at (10, 10); then it moves to (30, 20) and
    // a child of its own covers its top-left 10 x 10. The picture lands at the new place, around the
    // covering child, whatever clip the DC has.
    constexpr COLORREF kGreen = RGB(0, 255, 0);
    HWND view = Child(window, {10, 10, 60, 50}, WS_VISIBLE | WS_CLIPCHILDREN);
    platform::PumpMessages();
    HDC viewDc = GetDC(view);
    ASSERT_TRUE(SetPixelFormat(viewDc, ChoosePixelFormat(viewDc, &kWindowFormat), &kWindowFormat));
    // SWP_NOSIZE makes the two zero sizes count for nothing. viewDc was taken before this move, so
    // the swap has to use the child's present place.
    SetWindowPos(view, nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    HWND cover = Child(view, {0, 0, 10, 10});
    platform::PumpMessages();
    Fill(dc, kBlue);
    HDC coverDc = GetDC(cover);
    Fill(coverDc, kGreen);
    ReleaseDC(cover, coverDc);
    // These 5 x 5 pixels lie wholly under the 10 x 10 covering child; a swap that obeyed the clip
    // would show nothing of the picture.
    IntersectClipRect(viewDc, 0, 0, 5, 5);
    HGLRC context = wglCreateContext(viewDc);
    ASSERT_TRUE(wglMakeCurrent(viewDc, context));
    DrawRedStrip(); // rows 16 to 23 of the child's 40
    ASSERT_TRUE(SwapBuffers(viewDc));
    // Points are in the parent's client coordinates. The child now fills (30, 20) to (79, 59), so
    // strip rows 16 to 23 become 36 to 43; columns 29 and 80 and row 60 are one pixel outside the
    // child.
    const struct {
        int x, y;
        COLORREF colour;
        const char* what;
    } cases[] = {
        {55, 40, kRed, "the strip's middle"},
        {30, 36, kRed, "the strip's left end"},
        {79, 43, kRed, "the strip's right end"},
        {42, 22, kWhite, "the child's top"},
        {79, 59, kWhite, "the child's last pixel"},
        {35, 25, kGreen, "under the covering child"},
        {29, 40, kBlue, "left of the child"},
        {80, 40, kBlue, "right of the child"},
        {55, 60, kBlue, "below the child"},
        {15, 15, kBlue, "where the child was"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::PixelAt(window, c.x, c.y), c.colour) << c.what;
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
    ReleaseDC(view, viewDc);
}

TEST_F(WglTest, GluPerspectiveShapesThePicture)
{
    HWND square = Popup({0, 0, 100, 100});
    HDC squareDc = GetDC(square);
    ASSERT_TRUE(SetPixelFormat(squareDc, ChoosePixelFormat(squareDc, &kWindowFormat), &kWindowFormat));
    HGLRC context = wglCreateContext(squareDc);
    ASSERT_TRUE(wglMakeCurrent(squareDc, context));
    // Called for the state it leaves: red as the colour, white as the clear colour, identity
    // matrices and modelview mode. Its own picture is cleared before the swap.
    DrawRedStrip();
    // Seen from 3.3 away through a 45-degree field, the strip's ends at x = +-1 come to
    // +-1 / (3.3 tan 22.5 deg) = +-0.732 of the half width: columns 13.4 to 86.6.
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45, 1, 0.1, 100);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0, 0, -3.3f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(-1, -0.2f, 0);
    glVertex3f(-1, 0.2f, 0);
    glVertex3f(1, -0.2f, 0);
    glVertex3f(1, 0.2f, 0);
    glEnd();
    ASSERT_TRUE(SwapBuffers(squareDc));
    EXPECT_EQ(platform::PixelAt(square, 50, 50), kRed);
    // Columns 15 and 12 lie on either side of the left end at 13.4, and 88 lies past the right end
    // at 86.6; without the perspective all three would be red.
    EXPECT_EQ(platform::PixelAt(square, 15, 50), kRed);
    EXPECT_EQ(platform::PixelAt(square, 12, 50), kWhite);
    EXPECT_EQ(platform::PixelAt(square, 88, 50), kWhite);
    // The context is still current here; deleting the thread's own current context releases it
    // first, so no separate wglMakeCurrent is needed.
    EXPECT_TRUE(wglDeleteContext(context));
    ReleaseDC(square, squareDc);
}

TEST_F(WglTest, DibContextReachesTheBitsWhenGdiReadsThem)
{
    DibTarget dib;
    ASSERT_TRUE(SetPixelFormat(dib.dc, ChoosePixelFormat(dib.dc, &kBitmapFormat), &kBitmapFormat));
    HGLRC context = wglCreateContext(dib.dc);
    ASSERT_TRUE(wglMakeCurrent(dib.dc, context));
    DrawRedStrip();
    glFinish();
    EXPECT_NE(BitsPixel(dib.bits, dib.kWidth, dib.kHeight, 32, 24), kRed) << "the bits wait for a reader";

    // StretchDIBits of the section's own bits, doubled, into the window.
    Fill(dc, kBlue);
    // The section is passed as a bare pointer, not through its DC, and the picture must still
    // arrive. The return value counts source rows, 48, not the 96 asked for. Doubled, (64, 48) in
    // the window is (32, 24) in the picture.
    ASSERT_EQ(StretchDIBits(dc, 0, 0, dib.kWidth * 2, dib.kHeight * 2, 0, 0, dib.kWidth, dib.kHeight, dib.bits,
                            &dib.info, DIB_RGB_COLORS, SRCCOPY),
              dib.kHeight);
    EXPECT_EQ(platform::PixelAt(window, 64, 48), kRed);
    EXPECT_EQ(platform::PixelAt(window, 64, 4), kWhite);
    EXPECT_EQ(BitsPixel(dib.bits, dib.kWidth, dib.kHeight, 32, 24), kRed);

    // BitBlt from the DC reads the newest picture.
    glClearColor(0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(BitBlt(dc, 0, 0, dib.kWidth, dib.kHeight, dib.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(platform::PixelAt(window, 32, 24), kBlue);

    // Releasing the context leaves its last picture in the bits.
    DrawRedStrip();
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(BitsPixel(dib.bits, dib.kWidth, dib.kHeight, 32, 24), kRed);
    EXPECT_EQ(BitsPixel(dib.bits, dib.kWidth, dib.kHeight, 32, 2), kWhite);
    glClear(GL_COLOR_BUFFER_BIT); // no context: nothing happens
    // Had the clear reached the context, this would be white, the clear colour DrawRedStrip set.
    EXPECT_EQ(GetPixel(dib.dc, 32, 24), kRed);
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST_F(WglTest, RecordsTheCallsThatShapeThePicture)
{
    // This test makes no context; the calls are logged all the same.
    platform::RecordGlCalls(true);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 0.1, 100);
    glTranslatef(0, 0, -3.3f);
    glRotatef(30, 1, 0, 0);
    glBegin(GL_TRIANGLE_STRIP);
    glColor3f(0, 0, 0.5f);
    glVertex3f(-1, 0.25f, -1);
    glEnd();
    glClear(GL_COLOR_BUFFER_BIT); // not one of the recorded calls
    platform::RecordGlCalls(false);
    // Called with recording off, so it must not add a second glEnd to the log.
    glEnd();

    // Arguments are compared as doubles. -3.3f widened to double differs from the literal -3.3,
    // hence the cast; 0.1 goes to gluPerspective as a double already, and 0.5 and 0.25 are exact
    // in both types.
    const std::vector<platform::GlCall> expected = {
        {"glMatrixMode", {double(GL_PROJECTION)}},
        {"glLoadIdentity", {}},
        {"gluPerspective", {45, 1, 0.1, 100}},
        {"glTranslatef", {0, 0, double(-3.3f)}},
        {"glRotatef", {30, 1, 0, 0}},
        {"glBegin", {double(GL_TRIANGLE_STRIP)}},
        {"glColor3f", {0, 0, 0.5}},
        {"glVertex3f", {-1, 0.25, -1}},
        {"glEnd", {}},
    };
    const std::vector<platform::GlCall>& log = platform::RecordedGlCalls();
    ASSERT_EQ(log.size(), expected.size());
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].name, expected[i].name) << i;
        EXPECT_EQ(log[i].args, expected[i].args) << log[i].name;
    }
    platform::RecordGlCalls(true);
    EXPECT_TRUE(platform::RecordedGlCalls().empty()) << "a new recording starts empty";
    platform::RecordGlCalls(false);
}

} // namespace
