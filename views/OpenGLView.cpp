/*
 * Shows the averaged beats' waveforms as a coloured surface in OpenGL, one row behind the other,
 * which the mouse and the arrow keys turn and the wheel zooms. Input changes rotation or zoom and
 * invalidates the window; EvPaint then makes the context if there is none and draws through
 * DrawFrame. RenderToDC runs the same DrawFrame on a bitmap for printing and copying. The window's
 * DC is taken in SetupWindow and must outlast the context made on it. With no rows to draw, a
 * label stands in the middle instead.
 */
#include "views/OpenGLView.h"

#include "controls/UIFonts.h"
#include "document/ECGDoc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/gl/Gl.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/Input.h"
#include "platform/win32/VirtualKeys.h"
#include "views/ViewEvents.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace waterfall {

namespace {

constexpr float DegreesPerRadian = 57.29578f;
constexpr float RadiansPerDegree = 0.017453292f;

struct Quaternion {
    float x, y, z, w;
};

// The axis must have length 1. A turn of 90 degrees about y gives {0, 0.707, 0, 0.707}.
Quaternion ToQuaternion(const Rotation& r)
{
    const float half = r.angle * RadiansPerDegree * 0.5f;
    const float s = std::sin(half);
    return {r.x * s, r.y * s, r.z * s, std::cos(half)};
}

float Length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector Cross(const Vector& a, const Vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

// Five straight pieces over t from 0 to 1 that meet in the same colour, so the surface shows no
// steps: dark blue at 0, blue at 0.125, cyan at 0.375, yellow at 0.625, red at 0.875 and dark red
// at 1.
Colour ColourMap(float t)
{
    if (t < 0.125f)
        return {0.0f, 0.0f, 4.0f * t + 0.5f};
    if (t < 0.375f)
        return {0.0f, 4.0f * (t - 0.125f), 1.0f};
    if (t < 0.625f)
        return {4.0f * (t - 0.375f), 1.0f, 4.0f * (0.625f - t)};
    if (t < 0.875f)
        return {1.0f, 4.0f * (0.875f - t), 0.0f};
    return {4.0f * (1.0f - t) + 0.5f, 0.0f, 0.0f};
}

// The clamp holds values outside the range at its ends, and so keeps t within what ColourMap
// takes. With a range of -1 to 3 the offset is -1 and the scale 0.25, so 0 gives 0.25.
float Normalisation::T(float value) const
{
    if (flat)
        return 0.5f;
    return std::clamp((value - offset) * scale, 0.0f, 1.0f);
}

Normalisation NormalisationOf(bool seen, float smallest, float largest)
{
    if (!seen)
        return {};
    // Written as a negation so that a NaN also counts as flat; a span of 0 would otherwise be
    // divided by below.
    if (!(largest > smallest))
        return {smallest, 1.0f, true};
    return {smallest, 1.0f / (largest - smallest), false};
}

// The product increment * rotation applies the increment after the rotation, so it turns about the
// fixed axes of the screen and not about axes that have turned with the surface. Swapping a and b
// would change that.
Rotation Compose(const Rotation& rotation, const Rotation& increment)
{
    const Quaternion a = ToQuaternion(increment);
    const Quaternion b = ToQuaternion(rotation);
    const Quaternion p{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    // Rounding can push w just past 1, where acos gives NaN.
    const float w = std::clamp(p.w, -1.0f, 1.0f);
    // w near +1 or -1 is no turn at all (q and -q are the same rotation); its axis would divide by ~0.
    if (std::fabs(std::fabs(w) - 1.0f) <= 1e-7f)
        return {0.0f, 1.0f, 0.0f, 0.0f};
    const float half = std::acos(w);
    const float s = std::sin(half);
    return {2.0f * half * DegreesPerRadian, p.x / s, p.y / s, p.z / s};
}

Vector SphereVector(int x, int y, int centreX, int centreY, float radius)
{
    const float dx = static_cast<float>(x - centreX);
    // Window y grows downwards and the sphere's y upwards. For radius 100 a point 60 right of the
    // centre gets z 80; one on or beyond the rim gets z 0.
    const float dy = static_cast<float>(centreY - y);
    const float inside = radius * radius - (dx * dx + dy * dy);
    return {dx, dy, inside > 0.0f ? std::sqrt(inside) : 0.0f};
}

// Finds the turn that carries s to c. For s = {0, 0, 100} and c = {60, 0, 80} the cross product is
// {0, 6000, 0}, the sine 0.6 and the cosine 0.8: 36.87 degrees about y.
bool Increment(const Vector& s, const Vector& c, Rotation& increment)
{
    const float ls = Length(s);
    const float lc = Length(c);
    const Vector axis = Cross(s, c);
    const float la = Length(axis);
    // Parallel, opposite or zero vectors define no axis: the answer is false and increment is left
    // untouched.
    if (ls == 0.0f || lc == 0.0f || la <= 1e-6f * ls * lc)
        return false;
    const float dot = (s.x * c.x + s.y * c.y + s.z * c.z) / (ls * lc);
    increment = {std::atan2(la / (ls * lc), dot) * DegreesPerRadian, axis.x / la, axis.y / la, axis.z / la};
    return true;
}

} // namespace waterfall

using waterfall::Rotation;

DEFINE_RESPONSE_TABLE1(OpenGLView, ECGViewBase)
    EV_WM_SIZE,
    EV_WM_MOUSEMOVE,
    EV_WM_ERASEBKGND,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_MOUSEWHEEL,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_PAINT,
    EV_COMMAND(OpenGLView::ResetId, CmReset),
    EV_WM_KEYDOWN,
END_RESPONSE_TABLE;

namespace {

// A font of the module's life: made at the first call.
HFONT TahomaFont(int height)
{
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma");
}

PIXELFORMATDESCRIPTOR Descriptor(DWORD flags, BYTE bits)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = flags;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = bits;
    pfd.cDepthBits = bits;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

// The pixel format of dc as asked, and a current context on it; null when either cannot be had.
HGLRC MakeContext(HDC dc, const PIXELFORMATDESCRIPTOR& pfd)
{
    if (OpenGLView::failContextCreation)
        return nullptr;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd))
        return nullptr;
    HGLRC made = wglCreateContext(dc);
    if (made == nullptr)
        return nullptr;
    if (!wglMakeCurrent(dc, made)) {
        wglDeleteContext(made);
        return nullptr;
    }
    // These settings belong to the context, so they are made again for each new one: the window's,
    // and the one RenderToDC makes on its bitmap.
    glShadeModel(GL_SMOOTH);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    return made;
}

// Takes the height first. The aspect ratio is fixed at 1, so the picture stretches with the
// viewport. It must end in GL_MODELVIEW, because DrawFrame resets and turns whichever matrix is
// selected.
void SetProjection(int height, int width)
{
    glViewport(0, 0, width, height > 0 ? height : 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.0, 0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

void Vertex(const waterfall::Normalisation& n, float value, float x, float z)
{
    // One t gives both height and colour: the smallest value lies at y -0.5 in dark blue, the
    // largest at 0.5 in dark red.
    const float t = n.T(value);
    const waterfall::Colour c = waterfall::ColourMap(t);
    glColor3f(c.red, c.green, c.blue);
    glVertex3f(x, t - 0.5f, z);
}

} // namespace

HFW_BEGIN_EVENT_TABLE(OpenGLView, ECGViewBase)
    HFW_ON_EVENT(DisplaySettingsChangedEvent, OnDisplaySettingsChanged)
HFW_END_EVENT_TABLE()

OpenGLView::OpenGLView(owl::TWindow* parent, owl::TModule* module, IDocViewClass* viewClass, IDocView2* docView,
                       IHostView* hostView)
    : ECGViewBase(parent, module, viewClass, docView, hostView)
{
    Attr.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    dragStart = rotation;
    reset = new owl::TButton(this, ResetId, L"Reset", 0, 0, 1, 1, false, module);
    reset->GetWindowAttr().Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER;
    label = new owl::TStatic(this, LabelId, LabelText, 0, 0, 1, 1, module);
    label->GetWindowAttr().Style |= SS_CENTER;
}

OpenGLView::~OpenGLView()
{
    DeleteGLContext();
    ReleaseWindowDc();
}

void OpenGLView::ReleaseWindowDc()
{
    if (windowDc != nullptr)
        ::ReleaseDC(GetHandle(), windowDc);
    windowDc = nullptr;
}

void OpenGLView::SetupWindow()
{
    ECGViewBase::SetupWindow();
    windowDc = ::GetDC(GetHandle());
    // The fonts are shared by the views and not deleted with one, since another may still show
    // them.
    static const HFONT buttonFont = TahomaFont(13);
    static const HFONT labelFont = TahomaFont(24);
    ::SendMessageW(reset->GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(buttonFont), FALSE);
    ::SendMessageW(label->GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(labelFont), FALSE);
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    // Placed after the fonts are set, because PlaceLabel measures the text in the label's own
    // font.
    PlaceLabel(client.right, client.bottom);
    PrepareFrame();
    SetFocus();
}

void OpenGLView::CleanupWindow()
{
    // The context goes while its DC is held, and the DC while the window still has its handle: the
    // base's clean-up comes last.
    DeleteGLContext();
    ReleaseWindowDc();
    ECGViewBase::CleanupWindow();
}

LONG OpenGLView::UpdateFromDocument()
{
    Invalidate(true);
    return 0;
}

bool OpenGLView::CreateGLContext()
{
    // The pixel format belongs to the window: it is set once, and every later context reuses it.
    if (windowDc == nullptr)
        return false;
    context = MakeContext(windowDc, Descriptor(PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, 32));
    if (context == nullptr)
        return false;
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    // EvSize sets the projection only for an existing context, so a new one takes the present
    // client size here.
    SetProjection(client.bottom, client.right);
    contextReady = true;
    return true;
}

void OpenGLView::DeleteGLContext()
{
    if (context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        context = nullptr;
    }
    contextReady = false;
}

void OpenGLView::PrepareFrame()
{
    // Worked out anew for each drawing, since the document may have changed. One range over the
    // waveforms serves all rows, so their heights can be compared.
    frameCount = FrameCount();
    normalisation = {};
    if (document != nullptr) {
        const SeriesRange range = document->Analyser().WaveformRange();
        normalisation = waterfall::NormalisationOf(range.valid, static_cast<float>(range.min),
                                                   static_cast<float>(range.max));
    }
    if (label->GetHandle() != nullptr)
        label->Show(frameCount == 0 ? SW_SHOW : SW_HIDE);
}

int32_t OpenGLView::FrameCount() const
{
    if (document == nullptr)
        return 0;
    const BeatAnalyser& analyser = document->Analyser();
    const size_t n = analyser.AverageCount();
    // An average still open is not drawn: 12 averages with the last one open give 11 frames.
    if (n > 0 && analyser.GetAverage(n - 1).state == AveragedBeat::Open)
        return static_cast<int32_t>(n - 1);
    return static_cast<int32_t>(n);
}

void OpenGLView::EvPaint()
{
    // OWL's paint validates the window before the early returns below; otherwise WM_PAINT would
    // keep coming.
    owl::TWindow::EvPaint();
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    if (client.right <= 0 || client.bottom <= 0)
        return;
    // The label shown or hidden first: the frame leaves out the children that show.
    PrepareFrame();
    if (!contextReady && !CreateGLContext())
        return;
    // Another view on this thread may have made its own context current since.
    if (!wglMakeCurrent(windowDc, context))
        return;
    DrawFrame();
    SwapBuffers(windowDc);
}

void OpenGLView::DrawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    // OpenGL applies the last call first: the surface turns about its own centre and is then moved
    // along the line of sight. A larger zoom brings it nearer.
    glTranslatef(0.0f, 0.0f, zoom);
    glRotatef(rotation.angle, rotation.x, rotation.y, rotation.z);
    DrawWaterfall();
}

void OpenGLView::Strip(const AveragedBeat& a, const AveragedBeat* b, float zA, float zB)
{
    const size_t s = a.waveform.size();
    glBegin(GL_TRIANGLE_STRIP);
    for (size_t i = 0; i < s; ++i) {
        // The samples start at -1 and go in steps of 2 / s, so 4 samples lie at -1, -0.5, 0 and
        // 0.5.
        const float x = static_cast<float>(i) * 2.0f / static_cast<float>(s) - 1.0f;
        Vertex(normalisation, a.waveform[i], x, zA);
        // A row of another block, or an unanalysed one, is not joined: the strip stays flat.
        const bool joined = b != nullptr && i < b->waveform.size();
        Vertex(normalisation, joined ? b->waveform[i] : a.waveform[i], x, zB);
    }
    glEnd();
}

void OpenGLView::DrawWaterfall()
{
    PrepareFrame();
    const int32_t n = frameCount;
    if (n <= 0 || document == nullptr)
        return;
    const BeatAnalyser& analyser = document->Analyser();
    if (n == 1) {
        const AveragedBeat& only = analyser.GetAverage(0);
        if (only.state == AveragedBeat::Analysed)
            Strip(only, nullptr, -1.0f, 1.0f);
        return;
    }
    // Beyond 2000 rows some are skipped, which holds the number of strips near 2000: 5000 rows
    // give a step of 2.5 and read rows 0, 2, 5, 7 and so on.
    const float k = std::max(1.0f, static_cast<float>(n) / 2000.0f);
    const float m = 2.0f / static_cast<float>(n);
    // The loop ends before n - k because a strip also reads the row k further on. 10 rows give 9
    // strips, from z -1 to 0.8.
    for (float u = 0.0f; u < static_cast<float>(n) - k; u += k) {
        const AveragedBeat& a = analyser.GetAverage(static_cast<size_t>(u));
        if (a.state != AveragedBeat::Analysed)
            continue;
        const AveragedBeat& b = analyser.GetAverage(static_cast<size_t>(u + k));
        const bool joined = b.state == AveragedBeat::Analysed && b.block == a.block;
        Strip(a, joined ? &b : nullptr, u * m - 1.0f, (u + k) * m - 1.0f);
    }
}

void OpenGLView::EvSize(UINT sizeType, const owl::TSize& size)
{
    if (size.cx != 0 || size.cy != 0) {
        if (contextReady && wglMakeCurrent(windowDc, context))
            SetProjection(size.cy, size.cx);
        if (reset->GetHandle() != nullptr)
            ::MoveWindow(reset->GetHandle(), size.cx - 60, size.cy - 23, 60, 23, TRUE);
        PlaceLabel(size.cx, size.cy);
    }
    owl::TWindow::EvSize(sizeType, size);
}

void OpenGLView::PlaceLabel(int width, int height)
{
    const HWND handle = label->GetHandle();
    if (handle == nullptr || width <= 0 || height <= 0)
        return;
    // 160 x 24 about the centre, wider when the face in use needs more for the text: a static wraps what
    // does not fit, and the second line would fall below its 24 pixels.
    int labelWidth = 160;
    if (const HDC dc = ::GetDC(handle)) {
        const auto font = reinterpret_cast<HFONT>(::SendMessageW(handle, WM_GETFONT, 0, 0));
        const HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
        SIZE extent{};
        if (::GetTextExtentPoint32W(dc, LabelText, static_cast<int>(std::wcslen(LabelText)), &extent))
            labelWidth = std::max(labelWidth, static_cast<int>(extent.cx) + 8);
        if (old != nullptr)
            ::SelectObject(dc, old);
        ::ReleaseDC(handle, dc);
    }
    ::MoveWindow(handle, width / 2 - labelWidth / 2, height / 2 - 24, labelWidth, 24, TRUE);
}

void OpenGLView::EvLButtonDown(UINT, const owl::TPoint& point)
{
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // The radius is the whole shorter side, not half of it: a window of 400 by 300 gets a sphere
    // of radius 300 about {200, 150}, and its whole client area lies inside the rim.
    radius = static_cast<float>(std::min(width, height));
    centreX = static_cast<int>(width * 0.5f + client.left);
    centreY = static_cast<int>(height * 0.5f + client.top);
    start = waterfall::SphereVector(point.x, point.y, centreX, centreY, radius);
    dragStart = rotation;
    SetFocus();
    // Capture keeps the moves and the release coming when the mouse leaves the window.
    SetCapture();
    dragging = true;
}

void OpenGLView::EvMouseMove(UINT, const owl::TPoint& point)
{
    if (!dragging)
        return;
    // Each move starts again from the rotation at the press, so rounding does not add up and going
    // back to the pressed point restores it.
    rotation = dragStart;
    current = waterfall::SphereVector(point.x, point.y, centreX, centreY, radius);
    Rotation increment;
    const bool atPress = std::fabs(current.x - start.x) < 0.001f && std::fabs(current.y - start.y) < 0.001f;
    if (!atPress && waterfall::Increment(start, current, increment))
        rotation = waterfall::Compose(rotation, increment);
    Invalidate(false);
}

void OpenGLView::EvLButtonUp(UINT, const owl::TPoint&)
{
    dragging = false;
    ReleaseCapture();
}

void OpenGLView::EvLButtonDblClk(UINT, const owl::TPoint&) { CmReset(); }

bool OpenGLView::EvMouseWheel(UINT, int delta, const owl::TPoint&)
{
    // Integer division counts whole notches: a delta of 240 moves the surface 0.2 away, and one
    // below 120 in size changes nothing.
    zoom += static_cast<float>(delta / -120) * 0.1f;
    Invalidate(false);
    return true;
}

void OpenGLView::EvKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const float step = (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? 18.0f : 3.6f;
    switch (key) {
    case VK_LEFT:
        rotation = waterfall::Compose(rotation, {-step, 0.0f, 1.0f, 0.0f});
        break;
    case VK_RIGHT:
        rotation = waterfall::Compose(rotation, {step, 0.0f, 1.0f, 0.0f});
        break;
    case VK_UP:
        if (control)
            zoom += 0.1f;
        else
            rotation = waterfall::Compose(rotation, {-step, 1.0f, 0.0f, 0.0f});
        break;
    case VK_DOWN:
        if (control)
            zoom -= 0.1f;
        else
            rotation = waterfall::Compose(rotation, {step, 1.0f, 0.0f, 0.0f});
        break;
    default:
        owl::TWindow::EvKeyDown(key, repeatCount, flags);
        return;
    }
    Invalidate(false);
}

void OpenGLView::CmReset()
{
    rotation = Rotation{};
    zoom = InitialZoom;
    Invalidate(false);
    // Pressing the button took the focus; the arrow keys need it back on the view.
    SetFocus();
}

void OpenGLView::RenderToDC(HDC dc, HDC, const RECT& rect)
{
    // The screen's context is given up for the bitmap's, and contextReady stays false so that the
    // next paint makes a new one.
    DeleteGLContext();
    // Drawn at 0.4 of the target size and stretched: a rectangle of 2000 by 1500 is drawn as 800
    // by 600 pixels.
    const int width = static_cast<int>((rect.right - rect.left) * 0.4);
    const int height = static_cast<int>((rect.bottom - rect.top) * 0.4);
    PrepareFrame();
    if (frameCount == 0) {
        owl::TDC target(dc);
        const std::unique_ptr<owl::TFont> font = KVT::MakeDefaultGuiFont(target, 24, false);
        const HGDIOBJ oldFont = ::SelectObject(dc, font->GetHandle());
        const UINT oldAlign = ::SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
        ::TextOutW(dc, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, LabelText,
                   static_cast<int>(std::wcslen(LabelText)));
        ::SetTextAlign(dc, oldAlign);
        ::SelectObject(dc, oldFont);
        return;
    }
    // Too small an image to draw, or a window without a DC: nothing; the next paint makes the context.
    if (width < 1 || height < 1)
        return;
    if (windowDc == nullptr)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC memory = bitmap != nullptr ? CreateCompatibleDC(windowDc) : nullptr;
    if (memory != nullptr) {
        const HGDIOBJ oldBitmap = ::SelectObject(memory, bitmap);
        if (HGLRC offscreen =
                MakeContext(memory, Descriptor(PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL, 24))) {
            SetProjection(height, width);
            DrawFrame();
            // OpenGL must finish writing into the bitmap before GDI reads its bits.
            glFinish();
            StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0, width, height,
                          bits, &info, DIB_RGB_COLORS, SRCCOPY);
            // Undone in reverse order: the context goes before its DC, and the bitmap is
            // deselected before it is deleted, which would fail otherwise.
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(offscreen);
        }
        ::SelectObject(memory, oldBitmap);
        DeleteDC(memory);
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    contextReady = false;
}
