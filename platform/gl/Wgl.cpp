#include "platform/gl/Wgl.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/ObjectInternal.h"
#include "platform/gl/GlInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowInternal.h"
#include "platform/win32/WindowPos.h"

#include <GL/osmesa.h>
#include <dlfcn.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace platform::gl {

namespace {

// Stands in for an entry point the renderer does not have.
template <class F>
struct Nothing;
template <class R, class... A>
struct Nothing<R(A...)> {
    static R Call(A...) { return R(); }
};

template <class F>
void Bind(F*& slot, void* found)
{
    slot = found != nullptr ? reinterpret_cast<F*>(found) : &Nothing<F>::Call;
}

// Mesa's off-screen renderer, loaded at the first context rather than linked: the renderer brings its
// code generator (tens of megabytes) into every process that maps it, and most runs never draw with GL.
struct MesaEntries {
    decltype(&::OSMesaCreateContextExt) createContext = nullptr;
    decltype(&::OSMesaDestroyContext) destroyContext = nullptr;
    decltype(&::OSMesaMakeCurrent) makeCurrent = nullptr;
    decltype(&::OSMesaGetProcAddress) getProcAddress = nullptr;
};

// The renderer's entry points; null when the library cannot be loaded.
const MesaEntries* Mesa()
{
    static const std::optional<MesaEntries> entries = []() -> std::optional<MesaEntries> {
        void* library = dlopen("libOSMesa.so.8", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return std::nullopt;
        MesaEntries e;
        e.createContext = reinterpret_cast<decltype(e.createContext)>(dlsym(library, "OSMesaCreateContextExt"));
        e.destroyContext = reinterpret_cast<decltype(e.destroyContext)>(dlsym(library, "OSMesaDestroyContext"));
        e.makeCurrent = reinterpret_cast<decltype(e.makeCurrent)>(dlsym(library, "OSMesaMakeCurrent"));
        e.getProcAddress = reinterpret_cast<decltype(e.getProcAddress)>(dlsym(library, "OSMesaGetProcAddress"));
        if (e.createContext == nullptr || e.destroyContext == nullptr || e.makeCurrent == nullptr ||
            e.getProcAddress == nullptr)
            return std::nullopt;
        return e;
    }();
    return entries ? &*entries : nullptr;
}

void* GlEntry(const char* name)
{
    const MesaEntries* mesa = Mesa();
    return mesa != nullptr ? reinterpret_cast<void*>(mesa->getProcAddress(name)) : nullptr;
}

// GLU's own definitions, not the platform's functions of the same names.
void* GluEntry(const char* name)
{
    static void* library = [] {
        void* dl = dlopen("libGLU.so.1", RTLD_LAZY | RTLD_NOLOAD);
        return dl != nullptr ? dl : dlopen("libGLU.so.1", RTLD_LAZY);
    }();
    return library != nullptr ? dlsym(library, name) : nullptr;
}

} // namespace

const RendererEntries& LookUpRenderer()
{
    static const RendererEntries entries = [] {
        RendererEntries e{};
        Bind(e.shadeModel, GlEntry("glShadeModel"));
        Bind(e.clearColor, GlEntry("glClearColor"));
        Bind(e.clearDepth, GlEntry("glClearDepth"));
        Bind(e.enable, GlEntry("glEnable"));
        Bind(e.depthFunc, GlEntry("glDepthFunc"));
        Bind(e.viewport, GlEntry("glViewport"));
        Bind(e.matrixMode, GlEntry("glMatrixMode"));
        Bind(e.loadIdentity, GlEntry("glLoadIdentity"));
        Bind(e.multMatrixd, GlEntry("glMultMatrixd"));
        Bind(e.clear, GlEntry("glClear"));
        Bind(e.translatef, GlEntry("glTranslatef"));
        Bind(e.rotatef, GlEntry("glRotatef"));
        Bind(e.begin, GlEntry("glBegin"));
        Bind(e.end, GlEntry("glEnd"));
        Bind(e.vertex3f, GlEntry("glVertex3f"));
        Bind(e.color3f, GlEntry("glColor3f"));
        Bind(e.finish, GlEntry("glFinish"));
        Bind(e.perspective, GluEntry("gluPerspective"));
        return e;
    }();
    return entries;
}

namespace {

using detail::BitmapObject;
using detail::BitmapHandles;
using detail::DcHandles;
using detail::DcKind;
using detail::DcObject;

// The formats offered, numbered from 1: double-buffered windows (depth 24 with stencil, or 32),
// a single-buffered window that GDI may draw on too, and bitmaps of 24 and 32 bits.
struct Format {
    DWORD flags;
    int colourBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};
constexpr DWORD kWindow = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
constexpr DWORD kBitmap = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI;
constexpr Format kFormats[] = {
    {kWindow | PFD_DOUBLEBUFFER, 32, 8, 24, 8},
    {kWindow | PFD_DOUBLEBUFFER, 32, 8, 32, 0},
    {kWindow | PFD_SUPPORT_GDI, 32, 8, 24, 8},
    {kBitmap, 24, 0, 24, 8},
    {kBitmap, 32, 8, 24, 8},
};
constexpr int kFormatCount = static_cast<int>(std::size(kFormats));

const Format* FormatNumber(int number)
{
    return number >= 1 && number <= kFormatCount ? &kFormats[number - 1] : nullptr;
}

// What a DC draws on: its window's client area or the bitmap selected into it.
struct Target {
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    const void* Key() const { return window != nullptr ? static_cast<const void*>(window) : bitmap; }
    bool operator==(const Target&) const = default;
};

// The pixel format a window or bitmap took, and the context last made current on it.
struct TargetState {
    int format = 0;
    HGLRC context = nullptr;
};

std::map<const void*, TargetState>& Targets()
{
    static std::map<const void*, TargetState> targets;
    return targets;
}

// Forgets windows and bitmaps that are gone (handles are never reused, so this is only tidying).
void ForgetDeadTargets()
{
    auto& targets = Targets();
    for (auto it = targets.begin(); it != targets.end();) {
        const bool live = IsWindow(static_cast<HWND>(const_cast<void*>(it->first))) ||
                          BitmapHandles::Find(it->first) != nullptr;
        it = live ? std::next(it) : targets.erase(it);
    }
}

// The DC's target; nothing (with the last error) for a dead DC, the screen or a DC without a bitmap.
std::optional<Target> TargetOf(HDC hdc)
{
    const DcObject* dc = DcHandles::Find(hdc);
    if (dc == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return std::nullopt;
    }
    if (dc->kind == DcKind::Window && dc->window != nullptr)
        return Target{dc->window, nullptr};
    if (dc->kind == DcKind::Memory && BitmapHandles::Find(dc->state.bitmap) != nullptr)
        return Target{nullptr, static_cast<HBITMAP>(dc->state.bitmap)};
    SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return std::nullopt;
}

TargetState* StateOf(const Target& target)
{
    const auto found = Targets().find(target.Key());
    return found != Targets().end() ? &found->second : nullptr;
}

// A rendering context: the renderer's context and the buffer it draws into, rows bottom-up, bytes
// blue, green, red, alpha (a 32-bit bottom-up DIB's layout).
struct ContextObject final : detail::HandleObject {
    OSMesaContext mesa = nullptr;
    int format = 0;
    std::vector<std::uint32_t> buffer;
    int width = 0;
    int height = 0;
    Target target; // where it was last made current

    ~ContextObject() override
    {
        if (mesa != nullptr)
            Mesa()->destroyContext(mesa);
    }
};
using ContextTable = detail::HandleTable<ContextObject, detail::HandleKind::GlContext>;

HGLRC current = nullptr;

ContextObject* FindContext(HGLRC context)
{
    ContextObject* c = ContextTable::Find(context);
    if (c == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return c;
}

// Copies a context's picture into its bitmap: the DIB section's bits, or the pixels of another bitmap.
void CopyToBitmap(const ContextObject& c)
{
    BitmapObject* bitmap = BitmapHandles::Find(c.target.bitmap);
    if (bitmap == nullptr || bitmap->width != c.width || bitmap->height != c.height)
        return;
    const auto w = static_cast<std::size_t>(c.width);
    for (int y = 0; y < c.height; ++y) {
        const std::uint32_t* in = &c.buffer[static_cast<std::size_t>(c.height - 1 - y) * w]; // top-down y
        if (!bitmap->IsDibSection()) {
            std::uint32_t* out = &bitmap->pixels[static_cast<std::size_t>(y) * w];
            for (std::size_t x = 0; x < w; ++x)
                out[x] = 0xFF000000u | in[x];
            continue;
        }
        const bool bottomUp = bitmap->dibHeader.biHeight > 0;
        const std::size_t depth = bitmap->dibHeader.biBitCount / 8u;
        std::uint8_t* out =
            bitmap->dibBits.get() + static_cast<std::size_t>(bottomUp ? c.height - 1 - y : y) * bitmap->dibStride;
        for (std::size_t x = 0; x < w; ++x, out += depth) {
            out[0] = static_cast<std::uint8_t>(in[x]);
            out[1] = static_cast<std::uint8_t>(in[x] >> 8);
            out[2] = static_cast<std::uint8_t>(in[x] >> 16);
            if (depth == 4)
                out[3] = 0;
        }
    }
}

// Finishes the current context's drawing and, for a bitmap, copies it there.
void FlushCurrent()
{
    ContextObject* c = ContextTable::Find(current);
    if (c == nullptr)
        return;
    Renderer().finish();
    if (c->target.bitmap != nullptr)
        CopyToBitmap(*c);
}

void SetReadHook(HBITMAP handle, std::function<void()> hook)
{
    if (BitmapObject* bitmap = BitmapHandles::Find(handle))
        bitmap->beforeRead = std::move(hook);
}

// Ends the current context: its picture goes to its bitmap and the renderer has no context.
void ReleaseCurrent()
{
    if (current == nullptr)
        return;
    FlushCurrent();
    if (const ContextObject* c = ContextTable::Find(current); c != nullptr && c->target.bitmap != nullptr)
        SetReadHook(c->target.bitmap, nullptr);
    Mesa()->makeCurrent(nullptr, nullptr, 0, 0, 0);
    current = nullptr;
}

// Copies a context's picture straight onto its window's surface, row by row and opaque, inside what
// shows of the client area (the DC's own mapping and clip play no part). This is what StretchDIBits of
// the buffer onto the DC gives, without decoding the buffer into a picture of its own first. False
// when the DC is not a window's or its window has no surface.
bool CopyToWindow(HDC hdc, const ContextObject& c)
{
    DcObject* dc = gdi::FindDc(hdc); // a window DC follows its window here
    if (dc == nullptr || dc->kind != DcKind::Window || dc->window == nullptr)
        return false;
    platform::Surface* surface = detail::SurfaceOf(dc->window);
    if (surface == nullptr)
        return false;
    const RECT picture{dc->origin.x, dc->origin.y, dc->origin.x + c.width, dc->origin.y + c.height};
    const RECT whole{0, 0, surface->Width(), surface->Height()};
    auto* pixels = reinterpret_cast<std::uint32_t*>(surface->Data());
    const auto width = static_cast<std::size_t>(surface->Width());
    for (const RECT& r : dc->clip.Rects()) {
        const LONG left = std::max({r.left, picture.left, whole.left});
        const LONG right = std::min({r.right, picture.right, whole.right});
        const LONG top = std::max({r.top, picture.top, whole.top});
        const LONG bottom = std::min({r.bottom, picture.bottom, whole.bottom});
        if (left >= right)
            continue;
        for (LONG y = top; y < bottom; ++y) {
            // The buffer's rows run bottom-up.
            const std::uint32_t* in = &c.buffer[static_cast<std::size_t>(c.height - 1 - (y - picture.top)) *
                                                    static_cast<std::size_t>(c.width) +
                                                static_cast<std::size_t>(left - picture.left)];
            std::uint32_t* out = &pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(left)];
            for (LONG x = left; x < right; ++x)
                *out++ = 0xFF000000u | *in++;
        }
    }
    return true;
}

std::optional<SIZE> SizeOf(const Target& target)
{
    if (target.window != nullptr) {
        RECT client{};
        if (!GetClientRect(target.window, &client))
            return std::nullopt;
        return SIZE{std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)};
    }
    const BitmapObject* bitmap = BitmapHandles::Find(target.bitmap);
    if (bitmap == nullptr)
        return std::nullopt;
    return SIZE{bitmap->width, bitmap->height};
}

// How far format falls short of or goes beyond what was asked; smaller is nearer.
std::tuple<int, int, int, int> Distance(const Format& format, const PIXELFORMATDESCRIPTOR& asked)
{
    const int colour = format.colourBits - asked.cColorBits;
    const bool anyDepth = (asked.dwFlags & PFD_DEPTH_DONTCARE) != 0;
    const int depth = anyDepth ? 0 : format.depthBits - asked.cDepthBits;
    return {std::max(-colour, 0), std::max(-depth, 0), std::max(colour, 0), std::max(depth, 0)};
}

bool Fits(const Format& format, const PIXELFORMATDESCRIPTOR& asked)
{
    constexpr DWORD kNeeds = PFD_DRAW_TO_WINDOW | PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
    if ((asked.dwFlags & kNeeds & ~format.flags) != 0 || asked.iPixelType != PFD_TYPE_RGBA)
        return false;
    if ((asked.dwFlags & PFD_STEREO) != 0 && (asked.dwFlags & PFD_STEREO_DONTCARE) == 0)
        return false;
    if ((asked.dwFlags & PFD_DOUBLEBUFFER_DONTCARE) != 0)
        return true;
    return (asked.dwFlags & PFD_DOUBLEBUFFER) == (format.flags & PFD_DOUBLEBUFFER);
}

} // namespace

} // namespace platform::gl

using namespace platform::gl;

int WINAPI ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* asked)
{
    if (DcHandles::Find(hdc) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (asked == nullptr || asked->nSize != sizeof(PIXELFORMATDESCRIPTOR) || asked->nVersion != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int best = 0;
    for (int number = 1; number <= kFormatCount; ++number) {
        const Format& f = *FormatNumber(number);
        if (Fits(f, *asked) && (best == 0 || Distance(f, *asked) < Distance(*FormatNumber(best), *asked)))
            best = number;
    }
    if (best == 0)
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
    return best;
}

BOOL WINAPI SetPixelFormat(HDC hdc, int number, const PIXELFORMATDESCRIPTOR*)
{
    const std::optional<Target> target = TargetOf(hdc);
    if (!target)
        return FALSE;
    const Format* format = FormatNumber(number);
    const DWORD draws = target->window != nullptr ? PFD_DRAW_TO_WINDOW : PFD_DRAW_TO_BITMAP;
    if (format == nullptr || (format->flags & draws) == 0) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    if (const TargetState* state = StateOf(*target)) {
        if (state->format == number)
            return TRUE;
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    ForgetDeadTargets();
    Targets()[target->Key()].format = number;
    return TRUE;
}

HGLRC WINAPI wglCreateContext(HDC hdc)
{
    const std::optional<Target> target = TargetOf(hdc);
    if (!target)
        return nullptr;
    const TargetState* state = StateOf(*target);
    if (state == nullptr) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    const Format& format = *FormatNumber(state->format);
    auto context = std::make_unique<ContextObject>();
    context->format = state->format;
    const MesaEntries* mesa = Mesa();
    if (mesa == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    context->mesa = mesa->createContext(OSMESA_BGRA, format.depthBits, format.stencilBits, 0, nullptr);
    if (context->mesa == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return ContextTable::Add<HGLRC>(std::move(context));
}

BOOL WINAPI wglMakeCurrent(HDC hdc, HGLRC context)
{
    if (context == nullptr) {
        ReleaseCurrent();
        return TRUE;
    }
    ContextObject* c = FindContext(context);
    if (c == nullptr)
        return FALSE;
    const std::optional<Target> target = TargetOf(hdc);
    if (!target)
        return FALSE;
    TargetState* state = StateOf(*target);
    if (state == nullptr || state->format != c->format) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    const std::optional<SIZE> size = SizeOf(*target);
    if (!size) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Current already on the same target at the same size (a view making its context current for each
    // frame): nothing to finish, unbind or bind again.
    if (current == context && c->target == *target && c->width == size->cx && c->height == size->cy) {
        state->context = context;
        return TRUE;
    }
    ReleaseCurrent();
    if (c->width != size->cx || c->height != size->cy) {
        c->width = size->cx;
        c->height = size->cy;
        c->buffer.assign(static_cast<std::size_t>(c->width) * static_cast<std::size_t>(c->height), 0);
    }
    if (!Mesa()->makeCurrent(c->mesa, c->buffer.data(), GL_UNSIGNED_BYTE, c->width, c->height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    c->target = *target;
    state->context = context;
    current = context;
    if (target->bitmap != nullptr)
        SetReadHook(target->bitmap, [context] {
            if (current == context)
                FlushCurrent();
        });
    return TRUE;
}

BOOL WINAPI wglDeleteContext(HGLRC context)
{
    if (FindContext(context) == nullptr)
        return FALSE;
    if (current == context)
        ReleaseCurrent();
    ContextTable::Remove(context);
    return TRUE;
}

BOOL WINAPI SwapBuffers(HDC hdc)
{
    const std::optional<Target> target = TargetOf(hdc);
    if (!target)
        return FALSE;
    const TargetState* state = target->window != nullptr ? StateOf(*target) : nullptr;
    const ContextObject* c = state != nullptr ? ContextTable::Find(state->context) : nullptr;
    if (c == nullptr || !(c->target == *target)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (current == state->context)
        Renderer().finish();
    if (CopyToWindow(hdc, *c))
        return TRUE;
    // The buffer's layout is a 32-bit bottom-up DIB; it goes to the client area whatever the DC's
    // mapping and clip.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = c->width;
    info.bmiHeader.biHeight = c->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const int saved = SaveDC(hdc);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    SelectClipRgn(hdc, nullptr);
    SetStretchBltMode(hdc, COLORONCOLOR);
    const int lines = StretchDIBits(hdc, 0, 0, c->width, c->height, 0, 0, c->width, c->height, c->buffer.data(),
                                    &info, DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(hdc, saved);
    return lines != 0 ? TRUE : FALSE;
}

namespace platform {

std::size_t LiveGlContextCount()
{
    return ContextTable::LiveCount();
}

} // namespace platform
