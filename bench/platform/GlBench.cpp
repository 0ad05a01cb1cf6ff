// A waterfall frame through the OpenGL contexts: 2,000 triangle strips of 400 coloured vertices into an
// 800 x 600 window, then SwapBuffers.
#include "platform/gdi/Gdi.h"
#include "platform/gl/Gl.h"
#include "platform/gl/Wgl.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;
// A frame sends 2,000 x 400 = 800,000 vertices, one glVertex3f call each, and half as many
// glColor3f calls, because one colour serves the pair of vertices at a sample.
constexpr int kStrips = 2000, kVerticesPerStrip = 400;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void BM_WaterfallFrame(benchmark::State& state)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = L"GlBenchWindow";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"GlBenchWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                  nullptr, nullptr, nullptr);
    platform::PumpMessages();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 32;
    // The DC needs its pixel format before wglCreateContext, which builds the context for the
    // format already set.
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    HGLRC context = wglCreateContext(dc);
    wglMakeCurrent(dc, context);
    glShadeModel(GL_SMOOTH);
    glClearColor(1, 1, 1, 0);
    glClearDepth(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 0.1f, 100);
    glMatrixMode(GL_MODELVIEW);

    // One waveform of 200 samples, heights 0..1.
    constexpr int kSamples = kVerticesPerStrip / 2;
    // The envelope is 1 at sample 100 and falls to exp(-2), about 0.14, at sample 0. The heights
    // stay within 0..1, so they can be used directly as colour components below.
    std::vector<float> wave(kSamples);
    for (int i = 0; i < kSamples; ++i)
        wave[i] = 0.5f + 0.5f * std::sin(i * 0.1f) * std::exp(-std::abs(i - 100) * 0.02f);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Translation and rotation multiply onto the current matrix, so without this reset the
        // view would drift further with each frame.
        glLoadIdentity();
        glTranslatef(0, 0, -3.3f);
        glRotatef(30, 1, 0, 0);
        // The depth range -1..1 is split into steps of 2 / 2000 = 0.001. Row 0 spans -1 to -0.999,
        // and a strip's zB is the next strip's zA, so neighbours share an edge.
        const float m = 2.0f / kStrips;
        for (int row = 0; row < kStrips; ++row) {
            const float zA = row * m - 1, zB = (row + 1) * m - 1;
            glBegin(GL_TRIANGLE_STRIP);
            for (int i = 0; i < kSamples; ++i) {
                const float x = i * 2.0f / kSamples - 1, t = wave[i];
                glColor3f(t, 1 - t, 0.5f);
                glVertex3f(x, t - 0.5f, zA);
                glVertex3f(x, t - 0.5f, zB);
            }
            glEnd();
        }
        // Inside the timed loop, so presenting the frame counts towards its time.
        SwapBuffers(dc);
    }
    // The context is detached from the thread and deleted while its DC and window still exist.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
    DestroyWindow(window);
}
BENCHMARK(BM_WaterfallFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
