/*
 * Lays out and paints axis scales. The setters store range, unit map, band and title in one
 * AxisScaleState, and ticks are computed from it anew for each query or drawing: TickStep chooses
 * the step and TicksAt turns its multiples into pixel offsets. MeasureMargin belongs before Draw,
 * because it records the font size, resolution and character widths that the layout uses, and it
 * should follow the range and band, on which the width of a vertical scale's labels depends. A
 * saved state is a second scale object holding a copy of the state.
 */
#include "host/framework/AxisScale.h"

#include "host/framework/DragScaleControl.h"

#include "host/framework/HostText.h"
#include "platform/com/Bstr.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <optional>
#include <sstream>

namespace {

std::atomic<ULONG> liveScales{0};

// Both spacings hold up to 96 dpi; TickStep stretches them above that, so 40 becomes 250 at 600
// dpi.
constexpr LONG MinXTickSpacing = 40; // pixels between labelled ticks
constexpr LONG MinYTickSpacing = 25;
constexpr LONG TickLength = 4;
constexpr LONG LabelGap = 6; // tick base to label
constexpr LONG MarginPadding = 12;
constexpr LONG TitleGap = 4; // the y title's line of text to the widest label

// The offset is added before scaling. With offset 10 and scale 2, a value of 5 is shown as 30, and
// the way back is 30 / 2 - 10 = 5, as in TicksAt.
double Displayed(const AxisTransform& unit, double value) { return (value + unit.offset) * unit.scale; }

// The shortest decimal of value with at most decimals places; never "-0".
std::wstring TickLabel(double value, int decimals)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"%.*f", decimals, value);
    std::wstring label = text;
    // Zeros are trimmed only behind a point, so "100" stays whole. "2.50" becomes "2.5", and
    // "3.00" becomes "3." and then "3".
    if (label.find(L'.') != std::wstring::npos) {
        label.erase(label.find_last_not_of(L'0') + 1);
        if (label.back() == L'.')
            label.pop_back();
    }
    // A tiny negative value rounds to "-0.00", which the trimming has turned into "-0" by now.
    if (label == L"-0")
        label = L"0";
    return label;
}

// Enough decimals for a step of 1, 2 or 5 × 10^k: 0.05 has the logarithm -1.3, floored to -2, and
// gets two; 20 gets none. The step must be positive.
int LabelDecimals(double step) { return std::max(0, -static_cast<int>(std::floor(std::log10(step)))); }

// The UI face at pointSize on dc.
HFONT CreateLabelFont(HDC dc, LONG pointSize, int escapement = 0)
{
    // A negative height asks for the character height without internal leading: 9 points at 96 dpi
    // give -12. The escapement counts in tenths of a degree.
    return CreateFontW(-MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, escapement, escapement, FW_NORMAL, 0,
                       0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"MS Shell Dlg 2");
}

SIZE TextSize(HDC dc, const std::wstring& text)
{
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// When low exceeds high, low wins, so a label longer than its band starts at the band's beginning.
LONG Clamp(LONG value, LONG low, LONG high) { return std::max(low, std::min(value, high)); }

// text as it stands when it fits in width; otherwise cut at a character and ended with an ellipsis, as much
// of it as fits (the ellipsis alone, or nothing, when even that is too wide).
std::wstring FittedText(HDC dc, const std::wstring& text, LONG width)
{
    if (TextSize(dc, text).cx <= width)
        return text;
    static const std::wstring ellipsis = L"\u2026";
    // Tries one character fewer each time, down to none, where only the ellipsis is left. Spaces
    // before the ellipsis are dropped.
    for (size_t keep = text.size(); keep-- > 0;) {
        std::wstring cut = text.substr(0, keep);
        while (!cut.empty() && cut.back() == L' ')
            cut.pop_back();
        cut += ellipsis;
        if (TextSize(dc, cut).cx <= width)
            return cut;
    }
    return {};
}

} // namespace

// Maps a value to pixels from the band's origin as (value + offset) * scale. For a range of 0 to
// 10 on 200 pixels, x gets scale 20 and offset 0, while y gets -20 and -10, which puts 10 at the
// top (0) and 0 at the bottom (200). The division needs maximum above minimum, which
// SetVisibleRange enforces.
AxisTransform AxisScaleState::PixelMap() const
{
    const double span = maximum - minimum;
    if (horizontal)
        return {(band.right - band.left) / span, -minimum};
    return {-(band.bottom - band.top) / span, -maximum};
}

LONG AxisScaleState::BandLength() const { return horizontal ? band.right - band.left : band.bottom - band.top; }

namespace {

// The ticks at the multiples of step inside the shown range, in ascending offset.
std::vector<AxisScaleTick> TicksAt(const AxisScaleState& state, double step)
{
    std::vector<AxisScaleTick> ticks;
    const AxisTransform& unitMap = state.unitMap;
    // TickStep answers 0 when no layout is possible, which gives an empty list here. A unit scale
    // of 0 could not be inverted below.
    if (step <= 0 || unitMap.scale == 0)
        return ticks;
    const double a = Displayed(unitMap, state.minimum);
    const double b = Displayed(unitMap, state.maximum);
    // A negative unit scale swaps the displayed ends, hence min and max. The tolerance of a
    // billionth of a step keeps a tick that lies on an end: 0.3 / 0.1 comes out just below 3 in
    // floating point and would otherwise be floored to 2.
    const double first = std::ceil(std::min(a, b) / step - 1e-9);
    const double last = std::floor(std::max(a, b) / step + 1e-9);
    const AxisTransform pixels = state.PixelMap();
    const LONG length = state.BandLength();
    const int decimals = LabelDecimals(step);
    for (double n = first; n <= last; ++n) {
        // Multiplying instead of adding up steps keeps rounding errors from growing along the
        // axis.
        const double shown = n * step;
        const double value = shown / unitMap.scale - unitMap.offset;
        const double offset = std::floor((value + pixels.offset) * pixels.scale + 0.5);
        // The far end is exclusive: on a band of 200 pixels, a tick at offset 200 is left out.
        // Testing the double first also keeps the cast to LONG in range.
        if (offset >= 0 && offset < length)
            ticks.push_back({static_cast<LONG>(offset), TickLabel(shown, decimals)});
    }
    // Offsets fall as values rise along y, or along x with a negative unit scale, and callers rely
    // on ascending order.
    std::sort(ticks.begin(), ticks.end(),
              [](const AxisScaleTick& l, const AxisScaleTick& r) { return l.offset < r.offset; });
    return ticks;
}

// The distance two neighbouring ticks at step need so that their labels keep a space apart: along x the
// widest label's width (two neighbours' half widths at most) and a space, along y a line and a space.
double LabelClearance(const AxisScaleState& state, double step)
{
    const AxisScaleState::LabelMetrics& metrics = state.labelMetrics;
    // A height of 0 means that nothing has been measured yet; the clearance is then 0 and holds no
    // step back.
    if (!state.horizontal)
        return metrics.height > 0 ? metrics.height + metrics.space : 0;
    LONG widest = 0;
    // The labels are those of the candidate step itself, because the step decides how many
    // decimals they show and so how wide they are.
    for (const AxisScaleTick& tick : TicksAt(state, step))
        widest = std::max(widest, state.LabelWidth(tick.label));
    return widest > 0 ? widest + metrics.space : 0;
}

} // namespace

// Walks up the steps 1, 2, 5, 10 and so on until one satisfies both the spacing and the labels.
// For a displayed span of 10 on a horizontal band of 200 pixels at 96 dpi, a unit takes 20 pixels
// and the wanted step is 2: step 1 gives 20 pixels and is passed over, step 2 gives 40 and is
// taken if the labels fit.
double AxisScaleState::TickStep() const
{
    const double shownSpan = std::fabs(Displayed(unitMap, maximum) - Displayed(unitMap, minimum));
    const LONG length = BandLength();
    // Written as a negated comparison so that a NaN span is turned away too. Callers read 0 as "no
    // ticks".
    if (!hasBand || length <= 0 || !(shownSpan > 0) || !std::isfinite(shownSpan))
        return 0;
    const double perUnit = length / shownSpan;
    // The spacing is the screen's pixels; a finer device (a printer's page) keeps it as a length.
    const double spacing = (horizontal ? MinXTickSpacing : MinYTickSpacing) * std::max(1.0, labelDpi / 96.0);
    const double wanted = spacing / perUnit;
    // Starts a decade below the wanted step, so rounding in the logarithm cannot skip a candidate;
    // those too small are passed over.
    for (int k = static_cast<int>(std::floor(std::log10(wanted))) - 1;; ++k) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double step = m * std::pow(10.0, k);
            const double pixels = step * perUnit;
            // The tolerance accepts a step that meets the spacing exactly but came out a rounding
            // error short.
            if (pixels < spacing * (1 - 1e-12))
                continue;
            // A step past the range holds one tick at most: its pixels grow without bound, the labels do not.
            if (!std::isfinite(pixels) || pixels >= LabelClearance(*this, step))
                return step;
        }
    }
}

std::vector<AxisScaleTick> AxisScaleState::Ticks() const { return TicksAt(*this, TickStep()); }

// Adds up the stored character widths, so the layout needs no device context between measurements.
LONG AxisScaleState::LabelWidth(const std::wstring& label) const
{
    LONG width = 0;
    for (const wchar_t c : label) {
        // Tick labels consist of digits, a minus and a point, so what is neither a digit nor a
        // minus is counted as a point.
        if (c >= L'0' && c <= L'9')
            width += labelMetrics.digit[c - L'0'];
        else
            width += c == L'-' ? labelMetrics.minus : labelMetrics.point;
    }
    return width;
}

PlainAxisScale::PlainAxisScale(AxisScaleState state) : state_(std::move(state)) { ++liveScales; }

PlainAxisScale::~PlainAxisScale() { --liveScales; }

void* PlainAxisScale::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IAxisScale)
        return static_cast<IAxisScale*>(this);
    if (iid == IID_IAxisScaleRenderer)
        return static_cast<IAxisScaleRenderer*>(this);
    // A saved state does not answer for the limits interface, though it still answers for the
    // other two.
    if (iid == IID_IAxisScaleLimits && !snapshot_)
        return static_cast<IAxisScaleLimits*>(this);
    return nullptr;
}

void PlainAxisScale::Log(const std::string& call) const
{
    // A saved state keeps the id of its original; the word "state" tells their lines apart, as in
    // "3 state Draw 1" and "3 Draw 1".
    AxisScaleCalls().push_back(std::to_string(state_.id) + (snapshot_ ? " state " : " ") + call);
}

// Both arguments are optional: a null map leaves the old one, and so do units that yield no text.
// The log line shows only the map.
STDMETHODIMP PlainAxisScale::SetUnits(const AxisTransform* unitMap, KVT::IKVTString* units)
{
    if (unitMap != nullptr)
        state_.unitMap = *unitMap;
    if (auto text = ReadHostText(units))
        state_.units = *text;
    std::ostringstream call;
    call << "SetUnits";
    if (unitMap != nullptr)
        call << ' ' << unitMap->scale << ' ' << unitMap->offset;
    Log(call.str());
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetUnits(AxisTransform* unitMap, KVT::IKVTString** units)
{
    if (unitMap == nullptr)
        return E_POINTER;
    *unitMap = state_.unitMap;
    if (units != nullptr)
        *units = nullptr; // the library reads only the map
    return S_OK;
}

// The maximum comes first in the array, as in GetVisibleRange. The call is logged before the
// check, so a refused range is in the log as well.
STDMETHODIMP PlainAxisScale::SetVisibleRange(const double* maxMin)
{
    if (maxMin == nullptr)
        return E_POINTER;
    std::ostringstream call;
    call << "SetVisibleRange " << maxMin[0] << ' ' << maxMin[1];
    Log(call.str());
    // Equal ends are refused because PixelMap divides by their difference; NaN and infinity are
    // refused too. The previous range stays in force.
    if (!std::isfinite(maxMin[0]) || !std::isfinite(maxMin[1]) || !(maxMin[0] > maxMin[1]))
        return E_INVALIDARG;
    state_.maximum = maxMin[0];
    state_.minimum = maxMin[1];
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetVisibleRange(double* maxMin)
{
    if (maxMin == nullptr)
        return E_POINTER;
    maxMin[0] = state_.maximum;
    maxMin[1] = state_.minimum;
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SetPixelRect(const RECT* band)
{
    if (band == nullptr)
        return E_POINTER;
    state_.band = *band;
    // Ticks, painting, GetAxisRect and the ready option all depend on this flag. The rectangle
    // itself is taken unchecked; TickStep gives no ticks for an empty one.
    state_.hasBand = true;
    Log("SetPixelRect " + std::to_string(band->left) + ' ' + std::to_string(band->top) + ' ' +
        std::to_string(band->right) + ' ' + std::to_string(band->bottom));
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetPixelMap(LONG* value, AxisTransform* map)
{
    if (map == nullptr)
        return E_POINTER;
    if (value != nullptr)
        *value = 0;
    *map = state_.PixelMap();
    return S_OK;
}

// Besides answering the margin, this sets the font size, resolution and widths that later layouts
// and Draw use, so another size or device changes the tick step.
STDMETHODIMP PlainAxisScale::MeasureMargin(LONG pointSize, HDC dc, LONG /*reserved*/, LONG* margin)
{
    if (margin == nullptr)
        return E_POINTER;
    Log("MeasureMargin " + std::to_string(pointSize));
    state_.labelPointSize = pointSize;
    state_.labelDpi = GetDeviceCaps(dc, state_.horizontal ? LOGPIXELSX : LOGPIXELSY);
    HFONT font = CreateLabelFont(dc, pointSize);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const LONG height = metrics.tmHeight;
    // The ticks follow from the labels' widths in this font on this device.
    AxisScaleState::LabelMetrics& label = state_.labelMetrics;
    // Must be filled before the call to Ticks below, whose step depends on these widths.
    for (int d = 0; d < 10; ++d)
        label.digit[d] = TextSize(dc, std::wstring(1, static_cast<wchar_t>(L'0' + d))).cx;
    label.minus = TextSize(dc, L"-").cx;
    label.point = TextSize(dc, L".").cx;
    label.space = TextSize(dc, L" ").cx;
    label.height = height;
    // Draw needs two lines of text and 8 pixels across a horizontal scale, and the widest label,
    // one line and 10 pixels across a vertical one; the padding of 12 covers both. With a line of
    // 15 and labels 20 wide, the margins are 42 and 47.
    if (state_.horizontal) {
        *margin = 2 * height + MarginPadding;
    } else {
        LONG widest = 0;
        for (const AxisScaleTick& tick : state_.Ticks())
            widest = std::max(widest, TextSize(dc, tick.label).cx);
        *margin = widest + height + MarginPadding;
    }
    // The font has to leave the device context first, since a selected font must not be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetRegularTicks(double* value, double* lastOffset, double* step)
{
    if (lastOffset == nullptr || step == nullptr)
        return E_POINTER;
    if (value != nullptr)
        *value = 0;
    const std::vector<AxisScaleTick> ticks = state_.Ticks();
    // S_FALSE with zeros tells the caller that there are no ticks, as before a band is set.
    if (ticks.empty()) {
        *lastOffset = 0;
        *step = 0;
        return S_FALSE;
    }
    // The caller gets the last tick and a negative step that leads back from it. With a step of 2
    // on 0 to 10 across 200 pixels, that is 160 and -40. The step stays unrounded, whereas each
    // tick's offset is rounded to a pixel.
    const double perUnit = state_.BandLength() / std::fabs(Displayed(state_.unitMap, state_.maximum) -
                                                           Displayed(state_.unitMap, state_.minimum));
    *lastOffset = ticks.back().offset;
    *step = -state_.TickStep() * perUnit;
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SetTitle(KVT::IKVTString* title)
{
    // A title that yields no text leaves the previous one in place.
    if (auto text = ReadHostText(title))
        state_.title = *text;
    Log("SetTitle");
    return S_OK;
}

STDMETHODIMP PlainAxisScale::Show(VARIANT_BOOL show)
{
    state_.shown = show != VARIANT_FALSE;
    Log(std::string("Show ") + (state_.shown ? "1" : "0"));
    return S_OK;
}

STDMETHODIMP PlainAxisScale::Draw(HDC dc, HDC /*attributeDc*/, VARIANT_BOOL paint)
{
    Log(std::string("Draw ") + (paint != VARIANT_FALSE ? "1" : "0"));
    // A call that does not ask for painting, or comes before Show or a band, succeeds and leaves
    // only its log line.
    if (paint == VARIANT_FALSE || !state_.shown || !state_.hasBand || dc == nullptr)
        return S_OK;
    const RECT& band = state_.band;
    // The matching RestoreDC puts back font, pen, colours and alignment together, so the caller's
    // context comes out unchanged.
    const int savedDc = SaveDC(dc);
    HFONT font = CreateLabelFont(dc, state_.labelPointSize);
    SelectObject(dc, font);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const LONG height = metrics.tmHeight;
    // The positions below are top left corners, whatever alignment the caller had set.
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // A label kept inside the band's ends can come within a space of its neighbour's: such a label is left
    // out, its tick stays.
    const LONG space = TextSize(dc, L" ").cx;
    // One label that will be drawn: at is its left edge along x or its top along y. The label
    // pointer refers into ticks, so that vector must stay unchanged until the text is out.
    struct Placed {
        LONG at;
        SIZE size;
        const std::wstring* label;
    };
    const std::vector<AxisScaleTick> ticks = state_.Ticks();
    std::vector<Placed> labels;
    // Empty until a label is kept, since any number could be a real coordinate.
    std::optional<LONG> labelEnd; // the previous label's right (x) or bottom (y)
    LONG widest = 0;
    for (const AxisScaleTick& tick : ticks) {
        const SIZE size = TextSize(dc, tick.label);
        if (state_.horizontal) {
            const LONG x = band.left + tick.offset;
            MoveToEx(dc, x, band.top, nullptr);
            LineTo(dc, x, band.top + TickLength);
            // Centred on its tick, then pushed inside the band: a label 20 wide at the left end
            // would start 10 pixels outside and is moved to the edge.
            const LONG left = Clamp(x - size.cx / 2, band.left, band.right - size.cx);
            // The tick is drawn by now. Skipping leaves labelEnd alone, so the next label is
            // compared with the last one kept.
            if (labelEnd && left < *labelEnd + space)
                continue;
            labels.push_back({left, size, &tick.label});
            labelEnd = left + size.cx;
        } else {
            const LONG y = band.top + tick.offset;
            // Ticks of a vertical scale end at the band's right edge, with labels and title to
            // their left.
            MoveToEx(dc, band.right - TickLength, y, nullptr);
            LineTo(dc, band.right, y);
            const LONG top = Clamp(y - size.cy / 2, band.top, band.bottom - size.cy);
            if (labelEnd && top < *labelEnd + space)
                continue;
            labels.push_back({top, size, &tick.label});
            labelEnd = top + size.cy;
        }
        // Only kept labels get here, so a skipped one takes no room from the title.
        widest = std::max(widest, size.cx);
    }
    const std::wstring title = state_.title + L" (" + state_.units + L")";
    if (state_.horizontal) {
        for (const Placed& label : labels)
            TextOutW(dc, label.at, band.top + LabelGap, label.label->c_str(), static_cast<int>(label.label->size()));
        // A title wider than the band ends in an ellipsis where it still fits.
        const std::wstring shown = FittedText(dc, title, band.right - band.left);
        // The text may have been shortened, so it is measured again for centring. Its top lies 2
        // pixels below the line of labels, which starts at LabelGap.
        const SIZE size = TextSize(dc, shown);
        const LONG centre = (band.left + band.right) / 2;
        TextOutW(dc, Clamp(centre - size.cx / 2, band.left, band.right - size.cx), band.top + height + 8,
                 shown.c_str(), static_cast<int>(shown.size()));
    } else {
        // A narrow band gives way: first the title, then the labels; the ticks stay.
        const LONG labelsLeft = band.right - LabelGap - widest;
        // In a band 30 wide with labels 25 wide, the left edge would be 1 pixel outside, so all
        // labels and the title are dropped.
        const bool labelsFit = labelsLeft >= band.left;
        if (labelsFit)
            for (const Placed& label : labels)
                TextOutW(dc, band.right - LabelGap - label.size.cx, label.at, label.label->c_str(),
                         static_cast<int>(label.label->size()));
        // The turned title reads upwards; its line of text lies left of the widest label drawn.
        const LONG titleLeft = (labels.empty() ? band.right - LabelGap : labelsLeft) - TitleGap - height;
        if (labelsFit && titleLeft >= band.left) {
            // The width of the level text is the height that the turned title takes up.
            const SIZE size = TextSize(dc, title);
            // 900 tenths of a degree are a quarter turn counterclockwise.
            HFONT turned = CreateLabelFont(dc, state_.labelPointSize, 900);
            SelectObject(dc, turned);
            const LONG centre = (band.top + band.bottom) / 2;
            // Turned text starts at its lower end, so half its length is added to the centre: a
            // title 60 long in a band from 0 to 200 starts at 130 and ends at 70. The limits keep
            // both ends inside when the band is long enough.
            TextOutW(dc, titleLeft, Clamp(centre + size.cx / 2, band.top + size.cx, band.bottom), title.c_str(),
                     static_cast<int>(title.size()));
            // Selecting the level font again frees the turned one for deletion.
            SelectObject(dc, font);
            DeleteObject(turned);
        }
    }
    // Restoring first takes the font out of the context, so that it can be deleted.
    RestoreDC(dc, savedDc);
    DeleteObject(font);
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SetDataLimits(const double* maxMin)
{
    if (maxMin == nullptr)
        return E_POINTER;
    // Kept maximum first and unchecked. The tick layout follows the visible range, not these
    // limits, and the same goes for the bounds and span below.
    state_.dataLimits[0] = maxMin[0];
    state_.dataLimits[1] = maxMin[1];
    std::ostringstream call;
    call << "SetDataLimits " << maxMin[0] << ' ' << maxMin[1];
    Log(call.str());
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SetBounds(double maximum, double minimum)
{
    state_.bounds[0] = maximum;
    state_.bounds[1] = minimum;
    std::ostringstream call;
    call << "SetBounds " << maximum << ' ' << minimum;
    Log(call.str());
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SetSpan(double span, double /*reserved*/)
{
    state_.span = span;
    std::ostringstream call;
    call << "SetSpan " << span;
    Log(call.str());
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetOptions(LONG* options)
{
    if (options == nullptr)
        return E_POINTER;
    *options = state_.options | (state_.hasBand ? AxisScaleReady : 0);
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SetOptions(LONG options)
{
    // The ready bit is derived from the band in GetOptions, so it is removed here; a caller can
    // write back what it read without storing a stale bit.
    state_.options = options & ~AxisScaleReady;
    Log("SetOptions " + std::to_string(options));
    return S_OK;
}

STDMETHODIMP PlainAxisScale::SaveState(LONG /*reserved*/, IUnknown** state)
{
    if (state == nullptr)
        return E_POINTER;
    Log("SaveState");
    // The copy does not follow later changes to this scale. It counts as a live scale until it is
    // released.
    auto* saved = new PlainAxisScale(state_);
    saved->snapshot_ = true;
    *state = static_cast<IAxisScale*>(saved);
    saved->AddRef();
    return S_OK;
}

// The count holds for the present state; a new range, band or measurement can change it before the
// positions are fetched.
STDMETHODIMP PlainAxisScale::GetTickCount(LONG* count)
{
    if (count == nullptr)
        return E_POINTER;
    *count = static_cast<LONG>(state_.Ticks().size());
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetTickPositions(LONG count, AxisTickPosition* ticks, LONG* written)
{
    if (written == nullptr || (ticks == nullptr && count > 0))
        return E_POINTER;
    const std::vector<AxisScaleTick> all = state_.Ticks();
    // Writes no more than the caller has room for: 3 of 5 ticks for a count of 3, and none for a
    // negative count. A null array is accepted when count is not positive.
    const LONG n = std::min(std::max<LONG>(count, 0), static_cast<LONG>(all.size()));
    for (LONG i = 0; i < n; ++i)
        ticks[i] = {all[static_cast<size_t>(i)].offset, 0};
    *written = n;
    return S_OK;
}

STDMETHODIMP PlainAxisScale::GetAxisRect(RECT* band)
{
    if (band == nullptr)
        return E_POINTER;
    // Unlike GetPixelMap, this fails until a band has been set.
    if (!state_.hasBand)
        return E_FAIL;
    *band = state_.band;
    return S_OK;
}

void* AxisScaleFactory::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IAxisScaleFactory)
        return static_cast<IAxisScaleFactory*>(this);
    return nullptr;
}

STDMETHODIMP AxisScaleFactory::CreateDragScaleControl(HWND parent, LONG, LONG, LONG flags, LONG axisId,
                                                      IAxisScale** scale)
{
    AxisScaleCalls().push_back("factory CreateDragScaleControl " + std::to_string(axisId) + ' ' +
                               std::to_string(flags));
    if (scale == nullptr)
        return E_POINTER;
    *scale = nullptr;
    auto* made = new DragScaleControl(parent, flags, axisId);
    made->AddRef();
    if (made->Window() == nullptr) { // no parent window to live in
        // The caller's pointer is still null at this point, so a failed call hands out nothing.
        made->Release();
        return E_INVALIDARG;
    }
    *scale = made;
    return S_OK;
}

STDMETHODIMP AxisScaleFactory::CreateAxisScale(LONG /*reserved*/, LONG axisId, LONG flags, IAxisScale** scale)
{
    AxisScaleCalls().push_back("factory CreateAxisScale " + std::to_string(axisId) + ' ' + std::to_string(flags));
    if (scale == nullptr)
        return E_POINTER;
    AxisScaleState state;
    state.id = axisId;
    state.flags = flags;
    // The whole mask has to be set; flags with only part of it make a vertical scale.
    state.horizontal = (flags & AxisScaleHorizontalBits) == AxisScaleHorizontalBits;
    auto* made = new PlainAxisScale(state);
    made->AddRef();
    *scale = made;
    return S_OK;
}

std::vector<std::string>& AxisScaleCalls()
{
    // Created on first use and returned by reference, so a caller can clear the log as well as
    // read it.
    static std::vector<std::string> calls;
    return calls;
}

ULONG LiveAxisScaleCount() { return liveScales; }
