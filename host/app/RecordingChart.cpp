/*
 * Draws one block of a recording in a child window and turns clicks, the wheel and keys into
 * comment reports, zooming and scrolling. ChartProc finds the State through the window's user data
 * and hands it each message it deals with. The view is three numbers, the block, the first sample
 * and the samples per pixel; ScrollTo alone moves the first sample and asks for the repaint, so a
 * zoom or block change is made before calling it. The recording and comments are held by pointer
 * and read afresh at each paint, so both must outlive the chart.
 */
#include "host/app/RecordingChart.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr const wchar_t* kChartClass = L"HostRecordingChart";
// Upper limit of the wheel's doubling; from the initial 4 it is reached after eight notches.
constexpr int kMaxSamplesPerPixel = 1024;
// Pixels allowed on either side of a comment's line, so the target is 7 pixels wide.
constexpr int kClickSlop = 3;
constexpr int kLabelWidth = 64; // the channels' titles, units and scales at the left
constexpr int kAxisHeight = 16; // the time axis along the bottom

// Seconds from the recording's start as hh:mm:ss, with tenths (hh:mm:ss.t) when tenths is set.
std::wstring Clock(double seconds, bool tenths)
{
    // Rounding happens once, on the whole time in its smallest unit, so a carry reaches every
    // field: 59.96 s with tenths becomes 600 tenths and reads 00:01:00.0, not 00:00:60.0.
    const long long all = std::llround(seconds * (tenths ? 10.0 : 1.0));
    const long long total = tenths ? all / 10 : all;
    wchar_t text[40];
    if (tenths)
        std::swprintf(text, 40, L"%02lld:%02lld:%02lld.%lld", total / 3600, total / 60 % 60, total % 60, all % 10);
    else
        std::swprintf(text, 40, L"%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

int TextWidth(HDC dc, const std::wstring& text)
{
    // Measured with the font selected into dc, so the label font has to be selected before the
    // call.
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

std::wstring Amplitude(float value)
{
    wchar_t text[32];
    // Three significant digits keep the number narrow enough for the label column: 0.012345 gives
    // 0.0123 and 1234 gives 1.23e+03.
    std::swprintf(text, 32, L"%.3g", static_cast<double>(value));
    return text;
}

void Text(HDC dc, const std::wstring& text, RECT box, UINT format)
{
    // DT_NOPREFIX shows an ampersand in a channel's title as it is; DT_SINGLELINE is what makes
    // DT_VCENTER work for the scale numbers.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

// Lives on the heap behind state_, so its address stays valid in the window's user data for as
// long as the chart exists.
struct RecordingChart::State {
    HWND window = nullptr;
    const hostrec::Recording* recording = nullptr;
    const hostrec::CommentStore* comments = nullptr;
    CommentClick click;
    std::size_t block = 0; // the block shown
    std::size_t first = 0;
    int perPixel = 4;

    std::size_t Samples() const
    {
        // Zero while the recording has no such block, which ScrollTo turns into first sample 0.
        return block < recording->blocks.size() ? recording->blocks[block].SampleCount(0) : 0;
    }
    // The trace's width: the client's right of the labels.
    int Width() const
    {
        RECT r{};
        GetClientRect(window, &r);
        return std::max<int>(0, r.right - kLabelWidth);
    }
    // Takes a signed position so that callers can pass one before the start or past the end: with
    // 1000 samples, -50 gives 0 and 5000 gives 999. An empty block gives 0.
    void ScrollTo(long long sample)
    {
        const long long last = std::max<long long>(0, static_cast<long long>(Samples()) - 1);
        first = static_cast<std::size_t>(std::clamp<long long>(sample, 0, last));
        InvalidateRect(window, nullptr, TRUE);
    }
    // The pixel column of a sample, or -1 when it is off the chart.
    int ColumnOf(long long sample) const
    {
        // With first 100 and 4 samples per pixel, sample 107 falls in column 1. Division rounds
        // toward zero, so sample 99 would also give column 0; that is why the next line compares
        // the sample itself with first.
        const long long column = (sample - static_cast<long long>(first)) / perPixel;
        return sample < static_cast<long long>(first) || column >= Width() ? -1 : static_cast<int>(column);
    }

    void Paint(HDC dc)
    {
        RECT r{};
        GetClientRect(window, &r);
        // Filled before the early returns, because WM_ERASEBKGND erases nothing and an empty
        // recording must still cover what was there.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (block >= recording->blocks.size())
            return;
        const hostrec::Block& shown = recording->blocks[block];
        const int channels = static_cast<int>(shown.channels.size());
        const int plotBottom = r.bottom - kAxisHeight;
        if (channels == 0 || plotBottom <= 0 || r.right <= kLabelWidth)
            return;
        const int width = r.right - kLabelWidth;
        // Comment lines go first, so that the traces and labels are painted over them.
        for (const hostrec::CommentRecord& comment : comments->List()) {
            const int x = static_cast<std::size_t>(comment.block) == block ? ColumnOf(comment.position) : -1;
            if (x < 0)
                continue;
            HPEN pen = CreatePen(PS_SOLID, 1, comment.colour);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, kLabelWidth + x, 0, nullptr);
            LineTo(dc, kLabelWidth + x, plotBottom);
            // A pen must be out of the DC before DeleteObject can free it.
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        // The DC may belong to a WM_PRINTCLIENT caller, so the old font and pen are kept and put
        // back at the end. The stock font itself needs no deleting.
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        HPEN grey = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
        HGDIOBJ oldPen = SelectObject(dc, grey);
        // The labels' edge and the axis line.
        MoveToEx(dc, kLabelWidth - 1, 0, nullptr);
        LineTo(dc, kLabelWidth - 1, plotBottom);
        LineTo(dc, r.right, plotBottom);
        // Whole pixels only: 284 rows for 3 channels give bands of 94, and the 2 rows left over
        // stay blank above the axis.
        const int band = plotBottom / channels;
        std::vector<float> samples(static_cast<std::size_t>(perPixel));
        for (int c = 0; c < channels; ++c) {
            const hostrec::Channel& channel = shown.channels[static_cast<std::size_t>(c)];
            // Each channel ends at its own count, so a shorter one just stops drawing earlier.
            const std::size_t count = channel.SampleCount();
            const int top = c * band, bottom = top + band;
            // Each column spans its samples and the last one of the column before, so neighbours touch.
            std::vector<std::pair<float, float>> columns;
            float low = 0, high = 0, previous = 0;
            for (int x = 0; x < width; ++x) {
                // With first 100 and 4 samples per pixel, column 10 starts at sample 140 and
                // covers 140 to 143.
                const std::size_t at = first + static_cast<std::size_t>(x) * static_cast<std::size_t>(perPixel);
                if (at >= count)
                    break;
                // The last column may be partial: with 142 samples, the column starting at 140
                // reads only 2. The minimum, maximum and last sample below must therefore use n,
                // not the buffer's size.
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(perPixel), count - at);
                if (!channel.ReadSamples(at, n, samples.data()))
                    break;
                auto [mn, mx] = std::minmax_element(samples.begin(), samples.begin() + static_cast<long>(n));
                float lo = *mn, hi = *mx;
                // Column 0 has no column before it, and previous still holds its initial 0 there,
                // which would stretch the first line to zero.
                if (x > 0)
                    lo = std::min(lo, previous), hi = std::max(hi, previous);
                previous = samples[n - 1];
                columns.emplace_back(lo, hi);
                // The first column seeds the range, so zero is not forced into the scale of a
                // signal that stays far from it.
                low = columns.size() == 1 ? lo : std::min(low, lo);
                high = columns.size() == 1 ? hi : std::max(high, hi);
            }
            // The vertical scale: the range of what shows, inside the band with a pixel to spare at each edge.
            const float span = high > low ? high - low : 1.0f;
            // For a band of 94 rows inner is 90: the highest value lands on top + 2 and the lowest
            // 89 rows below, on bottom - 3. A flat trace has a span of 1 instead of 0, which keeps
            // the division valid.
            const int inner = std::max(1, band - 4);
            auto yOf = [&](float v) {
                const int y = top + 2 + static_cast<int>((high - v) / span * static_cast<float>(inner - 1) + 0.5f);
                return std::clamp(y, top + 1, bottom - 2);
            };
            if (c > 0) {
                MoveToEx(dc, 0, top, nullptr);
                LineTo(dc, r.right, top);
            }
            SelectObject(dc, GetStockObject(BLACK_PEN));
            for (std::size_t x = 0; x < columns.size(); ++x) {
                MoveToEx(dc, kLabelWidth + static_cast<int>(x), yOf(columns[x].second), nullptr);
                // LineTo leaves out its end point; the extra row makes the lowest pixel show, and
                // gives a column whose two values are equal one pixel instead of none.
                LineTo(dc, kLabelWidth + static_cast<int>(x), yOf(columns[x].first) + 1);
            }
            // Back to grey for the scale ticks here, the next channel's dividing line and the time
            // axis.
            SelectObject(dc, grey);
            // Title and units at the top left, the scale's ends below them and at the band's bottom.
            const RECT labels{2, top + 2, kLabelWidth - 4, bottom - 2};
            Text(dc, channel.title, RECT{labels.left, labels.top, labels.right, labels.top + 14}, DT_LEFT | DT_END_ELLIPSIS);
            Text(dc, channel.units, RECT{labels.left, labels.top + 14, labels.right, labels.top + 28}, DT_LEFT);
            // Two numbers of the scale below them, each naming the level of the row it is centred on, marked
            // by a short tick at the labels' edge: the upper under the units, the lower at the band's foot.
            if (!columns.empty() && band >= 60) {
                // The inverse of yOf, so a number names the level its tick stands on. In a band of
                // 94 rows the row top + 39 gives high - 37/89 of the span.
                auto valueAt = [&](int y) {
                    return high - static_cast<float>(y - top - 2) / static_cast<float>(std::max(1, inner - 1)) * span;
                };
                // The text boxes reach 7 pixels either side of a level: the upper starts 2 pixels
                // below the units' box, and the lower ends at bottom - 2.
                for (const int level : {labels.top + 37, bottom - 9}) {
                    MoveToEx(dc, kLabelWidth - 4, level, nullptr);
                    LineTo(dc, kLabelWidth - 1, level);
                    Text(dc, Amplitude(valueAt(level)), RECT{labels.left, level - 7, kLabelWidth - 6, level + 7},
                         DT_RIGHT | DT_VCENTER);
                }
            }
        }
        // The time axis: ticks a round number of seconds apart, at least 80 pixels, each labelled with its own
        // time: hh:mm:ss, with tenths when ticks are less than a second apart. A label is centred on its tick
        // and kept inside the chart; one that would then run into the label before it is left out.
        if (shown.sampleInterval > 0) {
            // Seconds per pixel column. At 0.001 s per sample and 4 samples per pixel it is 0.004
            // s, so a step of 0.2 s would be 50 pixels and is too narrow; 0.5 s gives 125 and is
            // taken.
            const double perColumn = shown.sampleInterval * perPixel;
            static constexpr double kSteps[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
            // The largest step stays in force when no candidate reaches 80 pixels.
            double step = kSteps[std::size(kSteps) - 1];
            for (double candidate : kSteps)
                if (candidate / perColumn >= 80) {
                    step = candidate;
                    break;
                }
            const bool tenths = step < 1;
            const double start = shown.startTime + static_cast<double>(first) * shown.sampleInterval;
            int lastRight = std::numeric_limits<int>::min();
            // Starts at the first multiple of step not before the left edge: start 1.2 s with step
            // 0.5 s gives k = 3, or 1.5 s. The small subtraction keeps a tick that lies on the
            // edge when the quotient comes out a hair above a whole number. Multiplying k avoids
            // adding up rounding errors.
            for (long long k = static_cast<long long>(std::ceil(start / step - 1e-9));; ++k) {
                const double t = static_cast<double>(k) * step;
                const int x = kLabelWidth + static_cast<int>((t - start) / perColumn + 0.5);
                // The loop's only way out; it is reached because the positive sample interval
                // makes x grow with k.
                if (x >= r.right)
                    break;
                MoveToEx(dc, x, plotBottom, nullptr);
                LineTo(dc, x, plotBottom + 3);
                const std::wstring label = Clock(t, tenths);
                const int width = TextWidth(dc, label);
                // A 50-pixel label on a tick at x = 70 starts at 45; near an edge it slides inward
                // instead of being cut.
                const int left = std::clamp(x - width / 2, 0, std::max(0, static_cast<int>(r.right) - width));
                // Only the label is dropped, since its tick is already drawn. lastRight keeps its
                // value, so the next label is compared with the last one really shown.
                if (left < lastRight + 4)
                    continue;
                Text(dc, label, RECT{left, plotBottom + 2, left + width, r.bottom}, DT_LEFT);
                lastRight = left + width;
            }
        }
        // The grey pen is the one selected here, so it is swapped out before it is deleted.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldFont);
        DeleteObject(grey);
    }

    // x counts from the left of the trace, not of the window. Where several lines are within
    // reach, the first in list order wins, even if another is nearer.
    void Click(int x)
    {
        std::size_t index = 0;
        for (const hostrec::CommentRecord& comment : comments->List()) {
            const int column = static_cast<std::size_t>(comment.block) == block ? ColumnOf(comment.position) : -1;
            if (column >= 0 && std::abs(column - x) <= kClickSlop) {
                if (click)
                    click(index);
                // Leaves at once, so the list is not touched again after a callback that may have
                // changed it.
                return;
            }
            // Comments of other blocks count too, which keeps the index that of the whole list.
            ++index;
        }
    }
};

namespace {

RecordingChart::State* StateOf(HWND window)
{
    return reinterpret_cast<RecordingChart::State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK ChartProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordingChart::State* s = StateOf(window);
    // There is no state while CreateWindowExW is still sending its messages, nor once the
    // destructor has cleared it.
    if (s == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        s->Paint(dc);
        EndPaint(window, &paint);
        return 0;
    }
    // Claims the background as erased; Paint fills the whole client area itself, so erasing first
    // would only flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: s->Paint(reinterpret_cast<HDC>(wParam)); return 0;
    case WM_LBUTTONDOWN:
        // Without the focus the arrow, Home and End keys would not arrive here.
        SetFocus(window);
        // The cast to short keeps the coordinate's sign, which LOWORD alone would lose.
        s->Click(static_cast<short>(LOWORD(lParam)) - kLabelWidth);
        return 0;
    case WM_SIZE:
        // Every label and column moves with the size: all of it is drawn again.
        InvalidateRect(window, nullptr, TRUE);
        break;
    case WM_MOUSEWHEEL: {
        // Away from the user zooms in; the sample at the middle stays where it is.
        const int width = s->Width();
        // With width 400, first 1000 and 4 samples per pixel the middle is sample 1800; zooming in
        // to 2 makes first 1800 - 400 = 1400. Near the ends ScrollTo's clamp wins and the middle
        // shifts.
        const long long middle = static_cast<long long>(s->first) + static_cast<long long>(width / 2) * s->perPixel;
        // The clamp also stops the halving at 1, where 1 / 2 would give 0 and ColumnOf would
        // divide by it.
        s->perPixel = std::clamp(GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? s->perPixel / 2 : s->perPixel * 2, 1,
                                 kMaxSamplesPerPixel);
        s->ScrollTo(middle - static_cast<long long>(width / 2) * s->perPixel);
        return 0;
    }
    case WM_KEYDOWN: {
        const long long step = static_cast<long long>(s->Width() / 4) * s->perPixel;
        switch (wParam) {
        case VK_LEFT: s->ScrollTo(static_cast<long long>(s->first) - step); return 0;
        case VK_RIGHT: s->ScrollTo(static_cast<long long>(s->first) + step); return 0;
        case VK_HOME: s->ScrollTo(0); return 0;
        // With 10000 samples, width 400 and 4 samples per pixel this is 8400. A block shorter than
        // the window gives a negative number, which ScrollTo turns into 0.
        case VK_END: s->ScrollTo(static_cast<long long>(s->Samples()) - static_cast<long long>(s->Width()) * s->perPixel); return 0;
        default: break;
        }
        break;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

RecordingChart::RecordingChart(HWND parent, const RECT& rect, const hostrec::Recording& recording,
                               const hostrec::CommentStore& comments, CommentClick click)
    : state_(std::make_unique<State>())
{
    // A static local runs this once per process; registering the same class name again would fail.
    static const bool registered = [] {
        WNDCLASSW chart{};
        chart.style = CS_HREDRAW | CS_VREDRAW;
        chart.lpfnWndProc = ChartProc;
        chart.lpszClassName = kChartClass;
        return RegisterClassW(&chart) != 0;
    }();
    (void)registered;
    State& s = *state_;
    s.recording = &recording;
    s.comments = &comments;
    s.click = std::move(click);
    s.window = CreateWindowExW(0, kChartClass, L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    // Set only now that the window exists. Messages sent during creation took the default path, so
    // the repaint asked for next is what brings up the chart's picture.
    SetWindowLongPtrW(s.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    InvalidateRect(s.window, nullptr, TRUE);
}

RecordingChart::~RecordingChart()
{
    // Destroying the parent also destroys its child windows, so the handle may already be gone.
    if (IsWindow(state_->window)) {
        // Cleared first, so that the messages DestroyWindow sends no longer reach a State about to
        // be freed.
        SetWindowLongPtrW(state_->window, GWLP_USERDATA, 0);
        DestroyWindow(state_->window);
    }
}

HWND RecordingChart::Window() const noexcept { return state_->window; }
std::size_t RecordingChart::FirstSample() const noexcept { return state_->first; }
int RecordingChart::SamplesPerPixel() const noexcept { return state_->perPixel; }

std::size_t RecordingChart::Block() const noexcept { return state_->block; }

void RecordingChart::ShowLatest()
{
    State& s = *state_;
    // The block is chosen before Samples is asked, as the scroll position depends on that block's
    // length.
    s.block = s.recording->blocks.empty() ? 0 : s.recording->blocks.size() - 1;
    const long long shown = static_cast<long long>(s.Width()) * s.perPixel;
    s.ScrollTo(std::max<long long>(0, static_cast<long long>(s.Samples()) - shown));
}
