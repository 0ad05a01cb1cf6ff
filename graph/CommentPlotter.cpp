/*
 * Paints comments as a strip of numbered boxes along the bottom of the plot, with optional dotted
 * lines and vertical labels above them. OnDraw asks the comment data for the ticks in the current
 * domain, maps each to a pixel column and draws it, recording the box edges as it goes. At the end
 * it stores the strip's rows and those edges, relative to the plot's corner, in the same data
 * object. Changes of domain or range are pushed into that object too, and hints are looked up in
 * it.
 */
#include "graph/CommentPlotter.h"

#include "controls/UIFonts.h"
#include "graph/YCPlotter.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace MGraph1 {

namespace {

HFONT CommentFont(HDC attribute, int escapement, BYTE precision)
{
    // The height is 8 points converted for the attribute device; escapement is in tenths of a
    // degree, so 900 turns the text upright.
    return CreateFontW(KVT::PointsToLogical(attribute, 8), 0, escapement, escapement, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, precision, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                       L"MS Shell Dlg 2");
}

} // namespace

void CommentPlotter::OnDraw(HDC dc, HDC dc2, const RECT& plot, const RECT&)
{
    const int oldRop = SetROP2(dc, rasterMode);
    HPEN dotted = CreatePen(PS_DOT, 1, 0);
    HPEN solid = CreatePen(PS_SOLID, 1, 0);
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    // Font size and device technology are taken from the second context when there is one, while
    // selecting, measuring and drawing use the first.
    HDC attribute = dc2 != nullptr ? dc2 : dc;
    HFONT vertical = CommentFont(attribute, 900, OUT_TT_ONLY_PRECIS);
    HFONT horizontal = CommentFont(
        attribute, 0, GetDeviceCaps(attribute, TECHNOLOGY) == DT_RASDISPLAY ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS);
    HGDIOBJ oldFont = SelectObject(dc, horizontal);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // Integer division makes the padding 1 for a height of 13, so the minimum of 2 applies; a
    // height of 35 gives 3.
    const int pad = std::max(2, static_cast<int>(metrics.tmHeight / 10));
    const int top = plot.bottom - 2 * pad - metrics.tmHeight - 1;
    const int bottom = plot.bottom - 1;
    if (CommentPlotData* comments = CommentData()) {
        // Maps a column, counted from the plot's left edge, to the comment code that holds from
        // there on; -1 marks where a box ends.
        std::map<int, int> edges;
        int count = 0;
        const CommentTick* ticks = nullptr;
        COLORREF colour = 0;
        if (comments->GetTicks(domainMin, domainMax, series, std::abs(plot.right - plot.left), count, ticks, colour) &&
            ticks != nullptr) {
            HBRUSH brush = CreateSolidBrush(colour);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            SetTextColor(dc, 0);
            SetBkColor(dc, colour);
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
            for (int i = 0; i < count; ++i) {
                const CommentTick& tick = ticks[i];
                if (tick.code == -1 || xPixelMap == nullptr)
                    continue;
                const double x = plot.left + (tick.position + xPixelMap->offset) * xPixelMap->scale;
                // Written as a negated test so that a NaN position is skipped as well, before the
                // conversion to int below.
                if (!(x >= plot.left && x < plot.right))
                    continue;
                const int column = static_cast<int>(x);
                if (showLines) {
                    MoveToEx(dc, column, plot.top, nullptr);
                    LineTo(dc, column, plot.bottom);
                }
                const std::wstring text = std::to_wstring(tick.code);
                SIZE size{};
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
                // The box is centred on the tick: with x 50, text width 12 and padding 2 it runs
                // from 42 to 58. If the plot ends at 55, it moves left by 3 and runs from 39 to
                // 55.
                int left = std::max(static_cast<int>(x - (size.cx / 2 + pad)), static_cast<int>(plot.left));
                int right = left + 2 * pad + size.cx;
                // A box that fits the plot ends at its right edge rather than crossing it.
                if (right >= plot.right && 2 * pad + size.cx < plot.right - plot.left) {
                    left -= right - plot.right;
                    right = plot.right;
                }
                // A box starting inside an earlier one cuts that one off at its own left edge.
                edges[left - plot.left] = tick.code;
                edges[right - plot.left] = -1;
                // Drops edges strictly between the new box's ends. With plot.left 0, box 1 at 42
                // to 58 followed by box 2 at 50 to 66 loses the edge at 58, leaving 42 for box 1,
                // 50 for box 2 and 66 for the end.
                edges.erase(edges.upper_bound(left - plot.left), edges.lower_bound(right - plot.left));
                SelectObject(dc, solid);
                Rectangle(dc, left, top, right, bottom);
                // The dotted pen goes back in for the next tick's line.
                SelectObject(dc, dotted);
                if (showLabels) {
                    SelectObject(dc, vertical);
                    SetTextAlign(dc, TA_BOTTOM);
                    TextOutW(dc, static_cast<int>(x - 2), top - 2, tick.label.c_str(),
                             static_cast<int>(tick.label.size()));
                    // Alignment and the horizontal font must be back before the number is drawn
                    // below and before the next tick's number is measured.
                    SetTextAlign(dc, TA_LEFT | TA_TOP);
                    SelectObject(dc, horizontal);
                }
                RECT box{left, top + pad, right, bottom + pad};
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_VCENTER | DT_CENTER);
            }
            SelectObject(dc, oldBrush);
            DeleteObject(brush);
            SetBkMode(dc, oldMode);
            SetTextAlign(dc, oldAlign);
            SetBkColor(dc, 0xFFFFFF);
        }
        // Stored even when no ticks were obtained; the edges are then empty and replace those of
        // the previous paint.
        comments->stripTop = top - plot.top;
        comments->stripBottom = bottom - plot.top;
        comments->boxEdges = std::move(edges);
    }
    // The old font and pen go back first, because GDI objects must not be deleted while selected
    // into a context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(vertical);
    DeleteObject(horizontal);
    DeleteObject(dotted);
    DeleteObject(solid);
    SetROP2(dc, oldRop);
    dirty = false;
}

void CommentPlotter::OnDomainChanged()
{
    // Only the domain is passed on, with zeros for the range; OnRangeChanged does the reverse.
    if (CommentPlotData* comments = CommentData())
        PushViewIntoData(*comments, domainMin, domainMax, 0, 0);
}

void CommentPlotter::OnRangeChanged()
{
    if (CommentPlotData* comments = CommentData())
        PushViewIntoData(*comments, 0, 0, rangeMin, rangeMax);
}

bool CommentPlotter::GetHint(GraphPointInfo& record)
{
    if (CommentPlotData* comments = CommentData())
        comments->GetPointInfo(series, &record);
    // The result is false even when the data object has been asked to fill in the record, so it
    // does not tell the caller whether a point was found.
    return false;
}

} // namespace MGraph1
