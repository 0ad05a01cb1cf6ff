// Counts the frames an X display shows in a screen rectangle: reads the rectangle's pixels from the root
// window as fast as the server answers, for the given seconds, and counts each change of its contents as
// one frame. For bench/desktop_waterfall_fps.py, which turns the Waterfall Plot of `cardivue show` with
// the mouse meanwhile.
//
// usage: frame_counter X Y WIDTH HEIGHT SECONDS   (the display from DISPLAY)
// prints: frames N reads R seconds S first_ms F last_ms L
//   (F and L: the first and the last change after the start, in milliseconds)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: frame_counter X Y WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    const double seconds = std::atof(argv[5]);
    if (width <= 0 || height <= 0 || !(seconds > 0.0)) {
        std::fprintf(stderr, "frame_counter: the rectangle and the seconds must be positive\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "frame_counter: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<char> last;
    long frames = 0, reads = 0;
    double firstMs = -1.0, lastMs = -1.0;
    while (Clock::now() < end) {
        XImage* image = XGetImage(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) {
            std::fprintf(stderr, "frame_counter: the rectangle cannot be read\n");
            XCloseDisplay(display);
            return 1;
        }
        const size_t size = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height);
        const bool changed = !last.empty() && std::memcmp(last.data(), image->data, size) != 0;
        last.assign(image->data, image->data + size);
        XDestroyImage(image);
        ++reads;
        if (changed) {
            ++frames;
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (firstMs < 0.0)
                firstMs = ms;
            lastMs = ms;
        }
    }
    std::printf("frames %ld reads %ld seconds %.3f first_ms %.1f last_ms %.1f\n", frames, reads, seconds, firstMs,
                lastMs);
    XCloseDisplay(display);
    return 0;
}
