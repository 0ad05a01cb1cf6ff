#include "host/app/RecordingChart.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Objects.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr const wchar_t* kChartClass = L"HostRecordingChart";
constexpr int kMaxSamplesPerPixel = 1024;
constexpr int kClickSlop = 3;

} // namespace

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
        return block < recording->blocks.size() ? recording->blocks[block].SampleCount(0) : 0;
    }
    int Width() const
    {
        RECT r{};
        GetClientRect(window, &r);
        return r.right;
    }
    void ScrollTo(long long sample)
    {
        const long long last = std::max<long long>(0, static_cast<long long>(Samples()) - 1);
        first = static_cast<std::size_t>(std::clamp<long long>(sample, 0, last));
        InvalidateRect(window, nullptr, TRUE);
    }
    // The pixel column of a sample, or -1 when it is off the chart.
    int ColumnOf(long long sample) const
    {
        const long long column = (sample - static_cast<long long>(first)) / perPixel;
        return sample < static_cast<long long>(first) || column >= Width() ? -1 : static_cast<int>(column);
    }

    void Paint(HDC dc)
    {
        RECT r{};
        GetClientRect(window, &r);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (block >= recording->blocks.size())
            return;
        const hostrec::Block& shown = recording->blocks[block];
        const int channels = static_cast<int>(shown.channels.size());
        if (channels == 0 || r.bottom <= 0)
            return;
        for (const hostrec::CommentRecord& comment : comments->List()) {
            const int x = static_cast<std::size_t>(comment.block) == block ? ColumnOf(comment.position) : -1;
            if (x < 0)
                continue;
            HPEN pen = CreatePen(PS_SOLID, 1, comment.colour);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, x, 0, nullptr);
            LineTo(dc, x, r.bottom);
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        const int band = r.bottom / channels;
        std::vector<float> samples(static_cast<std::size_t>(perPixel));
        for (int c = 0; c < channels; ++c) {
            const hostrec::Channel& channel = shown.channels[static_cast<std::size_t>(c)];
            const std::size_t count = channel.SampleCount();
            // The vertical scale: the range of what shows, with a pixel to spare at each edge.
            std::vector<std::pair<float, float>> columns;
            float low = 0, high = 0;
            for (int x = 0; x < r.right; ++x) {
                const std::size_t at = first + static_cast<std::size_t>(x) * static_cast<std::size_t>(perPixel);
                if (at >= count)
                    break;
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(perPixel), count - at);
                if (!channel.ReadSamples(at, n, samples.data()))
                    break;
                const auto [mn, mx] = std::minmax_element(samples.begin(), samples.begin() + static_cast<long>(n));
                columns.emplace_back(*mn, *mx);
                low = columns.size() == 1 ? *mn : std::min(low, *mn);
                high = columns.size() == 1 ? *mx : std::max(high, *mx);
            }
            const float span = high > low ? high - low : 1.0f;
            auto yOf = [&](float v) {
                return c * band + 1 + static_cast<int>((high - v) / span * static_cast<float>(std::max(1, band - 3)));
            };
            for (std::size_t x = 0; x < columns.size(); ++x) {
                MoveToEx(dc, static_cast<int>(x), yOf(columns[x].second), nullptr);
                LineTo(dc, static_cast<int>(x), yOf(columns[x].first) + 1);
            }
        }
        SelectObject(dc, oldPen);
    }

    void Click(int x)
    {
        std::size_t index = 0;
        for (const hostrec::CommentRecord& comment : comments->List()) {
            const int column = static_cast<std::size_t>(comment.block) == block ? ColumnOf(comment.position) : -1;
            if (column >= 0 && std::abs(column - x) <= kClickSlop) {
                if (click)
                    click(index);
                return;
            }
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
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        s->Click(static_cast<short>(LOWORD(lParam)));
        return 0;
    case WM_MOUSEWHEEL: {
        // Away from the user zooms in; the sample at the middle stays where it is.
        const int width = s->Width();
        const long long middle = static_cast<long long>(s->first) + static_cast<long long>(width / 2) * s->perPixel;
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
    static const bool registered = [] {
        WNDCLASSW chart{};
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
    SetWindowLongPtrW(s.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    InvalidateRect(s.window, nullptr, TRUE);
}

RecordingChart::~RecordingChart()
{
    if (IsWindow(state_->window)) {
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
    s.block = s.recording->blocks.empty() ? 0 : s.recording->blocks.size() - 1;
    const long long shown = static_cast<long long>(s.Width()) * s.perPixel;
    s.ScrollTo(std::max<long long>(0, static_cast<long long>(s.Samples()) - shown));
}
