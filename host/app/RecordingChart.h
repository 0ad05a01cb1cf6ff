// The desktop main window's chart of a recording: the channels of one block (the first until ShowLatest)
// one above the other, each in its own band with its title, units and two numbers of its amplitude scale at
// the left (each centred on the level it names, marked by a tick), and a time axis along the bottom whose
// ticks each show their own time (hh:mm:ss, with tenths when they are less than a second apart; every label
// inside the chart). Each pixel column spans the smallest and largest of its samples and the last sample of
// the column before (neighbouring columns always touch), clipped to its band; the comments (beat markers
// among them) are vertical lines in their colours. A resize draws it all again. The wheel zooms in time
// (each notch halves or doubles the samples per pixel, 1 to 1024), Left and Right scroll by a quarter of the
// width, Home and End go to the ends; a click within 3 pixels of a comment's line reports that comment's
// index (in comment order). WM_PRINTCLIENT draws the same picture into the DC it carries.
#pragma once

#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"
#include "platform/win32/WinTypes.h"

#include <functional>
#include <memory>

class RecordingChart {
public:
    using CommentClick = std::function<void(std::size_t index)>;

    // A child window of parent at rect (parent's client coordinates).
    RecordingChart(HWND parent, const RECT& rect, const hostrec::Recording& recording,
                   const hostrec::CommentStore& comments, CommentClick click);
    ~RecordingChart();
    RecordingChart(const RecordingChart&) = delete;
    RecordingChart& operator=(const RecordingChart&) = delete;

    HWND Window() const noexcept;
    // The first sample shown at the left edge and the samples per pixel column.
    std::size_t FirstSample() const noexcept;
    int SamplesPerPixel() const noexcept;
    // The block shown.
    std::size_t Block() const noexcept;
    // Shows the last block with its newest samples at the right edge (while sampling).
    void ShowLatest();

    struct State;

private:
    std::unique_ptr<State> state_;
};
