/*
 * Creates fonts, measures text and draws it on device contexts. Positions and rectangles come in
 * as logical units, are turned into device pixels for layout and drawing, and measured sizes go
 * back through LogicalX and LogicalY. TextOutW and ExtTextOutW go through TextAt, which applies
 * the context's alignment and current position; DrawTextW does its own line breaking and
 * placement. Both routes end in OutputLine, which finds the baseline origin and hands a TextRun to
 * the device.
 */
#include "platform/gdi/Text.h"

#include "platform/gdi/Font.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/win32/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

using namespace platform::gdi;

namespace {

// A negative count means the text ends with a zero character; a null text has length 0 whatever
// the count.
std::size_t Length(LPCWSTR text, int count)
{
    if (text == nullptr)
        return 0;
    return count < 0 ? std::wcslen(text) : static_cast<std::size_t>(count);
}

// Device lengths back to logical units along x and y.
int LogicalX(const DcObject& dc, int device)
{
    const DcState& s = dc.state;
    if (s.mapMode == MM_TEXT || s.viewportExt.cx == 0)
        return device;
    // The scale is window extent over viewport extent: with 1000 over 500, 50 pixels are 100
    // units. The absolute value keeps lengths positive when an axis is flipped.
    return static_cast<int>(std::lround(std::abs(static_cast<double>(device) * s.windowExt.cx / s.viewportExt.cx)));
}

// Same as LogicalX with the vertical extents; the two axes can have different scales.
int LogicalY(const DcObject& dc, int device)
{
    const DcState& s = dc.state;
    if (s.mapMode == MM_TEXT || s.viewportExt.cy == 0)
        return device;
    return static_cast<int>(std::lround(std::abs(static_cast<double>(device) * s.windowExt.cy / s.viewportExt.cy)));
}

// Draws one line whose reference point is device point p, aligned by align; answers its width.
struct LineOut {
    // A view, so the string behind it must outlive the call to OutputLine.
    std::wstring_view text;
    std::span<const int> advances; // device pixels; empty: the font's
    std::optional<RECT> opaque;    // ETO_OPAQUE
    std::optional<RECT> clip;      // ETO_CLIPPED, DrawTextW
};

// Works in device pixels throughout. The alignment gives an offset along the baseline and one
// across it, which are rotated by the font's escapement and added to p to get the baseline's
// start.
int OutputLine(DcObject& dc, POINT p, UINT align, const LineOut& line)
{
    const FontValue font = FontOf(dc);
    const Font& face = FontFor(font.logFont);
    const FontMetrics& m = face.Metrics();
    std::vector<int> own;
    std::span<const int> advances = line.advances;
    // Without an advance for each character the whole line falls back to the font's own, which
    // keeps the summing loop inside the span.
    if (advances.size() < line.text.size()) {
        face.Advances(line.text, own);
        advances = own;
    }
    int width = 0;
    for (std::size_t i = 0; i < line.text.size(); ++i)
        width += advances[i];
    // lfEscapement is in tenths of a degree, and y grows downwards, hence the minus sign. At 900
    // the baseline direction is (0, -1), straight up, and "down" across it is (1, 0), to the
    // right.
    const double angle = font.logFont.lfEscapement / 10.0 * M_PI / 180.0;
    const double ux = std::cos(angle), uy = -std::sin(angle); // along the baseline
    const double vx = -uy, vy = ux;                            // down, across it
    double along = 0, down = 0;
    // TA_CENTER includes the bit of TA_RIGHT, so masking with it yields the whole horizontal
    // choice. Centring uses whole pixels: a width of 15 moves the start 7 to the left.
    switch (align & TA_CENTER) {
    case TA_RIGHT: along = -width; break;
    case TA_CENTER: along = -width / 2; break;
    default: break;
    }
    // The run starts on the baseline. With ascent 12, descent 3 and p.y 100, unrotated text has
    // its baseline at 112 for top, 97 for bottom and 100 for baseline alignment.
    switch (align & TA_BASELINE) {
    case TA_BOTTOM: down = -m.descent; break;
    case TA_BASELINE: break;
    default: down = m.ascent; break; // TA_TOP
    }
    TextRun run;
    run.origin = POINT{static_cast<LONG>(std::lround(p.x + along * ux + down * vx)),
                       static_cast<LONG>(std::lround(p.y + along * uy + down * vy))};
    run.text = line.text;
    run.advances = advances;
    run.font = font;
    run.colour = dc.state.textColour;
    run.opaqueColour = dc.state.bkColour;
    run.opaque = line.opaque;
    run.clipRect = line.clip;
    // The cell is an upright rectangle, so it is used just for text that is not rotated; full
    // turns count as none. A rectangle from ETO_OPAQUE takes its place.
    if (!run.opaque && dc.state.bkMode == OPAQUE && font.logFont.lfEscapement % 3600 == 0) {
        // An opaque background covers the text's cells.
        RECT cell{run.origin.x, run.origin.y - m.ascent, run.origin.x + width, run.origin.y + m.descent};
        run.opaque = line.clip ? Intersect(cell, *line.clip) : cell;
    }
    // Stays alive until the function returns and so encloses the device call.
    DrawScope scope(dc);
    dc.device->Text(run, DeviceClip(dc));
    return width;
}

// With TA_UPDATECP the context's current position replaces x and y, and its x then grows by the
// line's width in logical units; y stays.
BOOL TextAt(DcObject& dc, int x, int y, const LineOut& line)
{
    const UINT align = dc.state.textAlign;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    const POINT p = ToDevice(dc, updateCp ? dc.state.position : POINT{x, y});
    const int width = OutputLine(dc, p, align, line);
    if (updateCp)
        dc.state.position.x += LogicalX(dc, width);
    return TRUE;
}

} // namespace

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* logFont)
{
    if (logFont == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_unique<FontObject>();
    font->logFont = *logFont;
    // The caller's face name may fill the whole array, so the last place is forced to zero to end
    // the string.
    font->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    // The table takes over the object, and the caller gets just the handle.
    return FontTable::Add<HFONT>(std::move(font));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName)
{
    // Starting from zeros matters for the face name: wcsncpy writes at most LF_FACESIZE - 1
    // characters, so the last one stays zero, and a null faceName leaves an empty name.
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName != nullptr)
        std::wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

BOOL WINAPI GetTextMetricsW(HDC hdc, TEXTMETRICW* tm)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr || tm == nullptr)
        return FALSE;
    const FontMetrics& m = FontFor(FontOf(*dc).logFont).Metrics();
    *tm = TEXTMETRICW{};
    tm->tmHeight = LogicalY(*dc, m.height);
    tm->tmAscent = LogicalY(*dc, m.ascent);
    // Taken as a difference so that ascent plus descent equals the height after rounding. At half
    // scale, height 16 and ascent 13 become 8 and 7, leaving 1, while a descent of 3 rounded by
    // itself would give 2.
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmInternalLeading = LogicalY(*dc, m.internalLeading);
    tm->tmExternalLeading = LogicalY(*dc, m.externalLeading);
    tm->tmAveCharWidth = LogicalX(*dc, m.aveCharWidth);
    tm->tmMaxCharWidth = LogicalX(*dc, m.maxCharWidth);
    // Weight, style flags and character set are not lengths, so they are copied without scaling.
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    // The character range, default and break characters are fixed values, the same for all fonts.
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = m.italic;
    tm->tmUnderlined = m.underlined;
    tm->tmStruckOut = m.struckOut;
    tm->tmPitchAndFamily = m.pitchAndFamily;
    tm->tmCharSet = m.charSet;
    return TRUE;
}

// Measures the text as a single line with the font's own advances. An empty text has width 0 but
// still the full font height.
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (size == nullptr || count < 0 || (text == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Font& font = FontFor(FontOf(*dc).logFont);
    const int width = font.Width(std::wstring_view(text, static_cast<std::size_t>(count)));
    *size = SIZE{LogicalX(*dc, width), LogicalY(*dc, font.Metrics().height)};
    return TRUE;
}

UINT WINAPI SetTextAlign(HDC hdc, UINT align)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return GDI_ERROR;
    const UINT old = dc->state.textAlign;
    // Stored without checks; TextAt and OutputLine later pick out the bits they know.
    dc->state.textAlign = align;
    return old;
}

UINT WINAPI GetTextAlign(HDC hdc)
{
    DcObject* dc = FindDc(hdc);
    return dc == nullptr ? GDI_ERROR : dc->state.textAlign;
}

BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    // A negative count is an error here and does not mean zero-terminated text as it does in
    // DrawTextW. A null text passes when count is 0.
    if (count < 0 || (text == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TextAt(*dc, x, y, LineOut{std::wstring_view(text, static_cast<std::size_t>(count)), {}, {}, {}});
}

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                        const INT* dx)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return FALSE;
    if (text == nullptr && count > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LineOut line{std::wstring_view(text, count), {}, {}, {}};
    // line.advances is a span over this vector, so the vector has to live until TextAt has
    // returned.
    std::vector<int> advances;
    if (dx != nullptr) {
        advances.resize(count);
        // The sign is applied outside DeviceLengthX, so a negative dx moves the next character
        // back to the left.
        for (UINT i = 0; i < count; ++i)
            advances[i] = dx[i] < 0 ? -DeviceLengthX(*dc, dx[i]) : DeviceLengthX(*dc, dx[i]);
        line.advances = advances;
    }
    // The rectangle has no effect without ETO_OPAQUE or ETO_CLIPPED; with both, the same device
    // rectangle is filled and limits the glyphs.
    if (rect != nullptr) {
        const RECT r = ToDevice(*dc, *rect);
        if (options & ETO_OPAQUE)
            line.opaque = r;
        if (options & ETO_CLIPPED)
            line.clip = r;
    }
    return TextAt(*dc, x, y, line);
}

namespace {

// The text as drawn: "&" prefixes removed ("&&" stays one "&").
std::wstring WithoutPrefixes(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps over the prefix and then copies the next character unseen, so the second "&" of a
        // pair is not taken for another prefix. "Save && E&xit" becomes "Save & Exit", and a lone
        // "&" at the end is dropped.
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == L'&')
            continue;
        out += text[i];
    }
    return out;
}

// Where in the drawn text (prefixes removed) the character after the first single "&" is; npos for none.
std::size_t MnemonicIndex(std::wstring_view text)
{
    // Counts drawn characters while i counts source characters; a prefix pair advances i by two
    // and shown by one. "Save && E&xit" gives 8, the place of "x" in "Save & Exit".
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++shown) {
        if (text[i] != L'&')
            continue;
        if (i + 1 == text.size())
            return std::wstring::npos;
        if (text[++i] != L'&')
            return shown;
    }
    return std::wstring::npos;
}

// Lines of text within width device pixels (word breaking when asked).
std::vector<std::wstring> BreakLines(const Font& font, const std::wstring& text, UINT format, int width)
{
    std::vector<std::wstring> paragraphs;
    // Line ends are dropped and not replaced by spaces: "a\nb" becomes "ab".
    if (format & DT_SINGLELINE) {
        std::wstring one;
        for (wchar_t c : text)
            if (c != L'\r' && c != L'\n')
                one += c;
        paragraphs.push_back(one);
    } else {
        std::wstring current;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == L'\r' || c == L'\n') {
                paragraphs.push_back(current);
                current.clear();
                // A carriage return with a line feed after it is one line end, so "a\r\n\r\nb"
                // gives "a", an empty line and "b".
                if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                    ++i;
            } else {
                current += c;
            }
        }
        // Added even when empty, so the result has at least one line, also for an empty text.
        paragraphs.push_back(current);
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
        return paragraphs;
    std::vector<std::wstring> lines;
    for (const std::wstring& paragraph : paragraphs) {
        std::wstring line;
        std::size_t i = 0;
        bool any = false;
        // Each turn takes a group of spaces and the word after it. If lines hold 7 equally wide
        // characters, "one two three" fits "one two", then breaks and starts the next line with
        // "three".
        while (i < paragraph.size()) {
            std::size_t start = i;
            while (i < paragraph.size() && paragraph[i] == L' ')
                ++i;
            std::size_t end = i;
            while (end < paragraph.size() && paragraph[end] != L' ')
                ++end;
            const std::wstring spaces = paragraph.substr(start, i - start);
            const std::wstring word = paragraph.substr(i, end - i);
            // any is false for the first word of a paragraph, which is therefore taken even when
            // it is wider than the line; words are not split.
            if (any && font.Width(line + spaces + word) > width) {
                lines.push_back(line);
                line = word; // the spaces at the break go
            } else {
                line += spaces + word;
            }
            any = true;
            i = end;
        }
        // Also runs for an empty paragraph, which keeps blank lines in the result.
        lines.push_back(line);
    }
    return lines;
}

// line shortened with "..." to fit width.
std::wstring WithEllipsis(const Font& font, const std::wstring& line, int width)
{
    if (font.Width(line) <= width)
        return line;
    std::wstring kept = line;
    // Characters are taken off the end until the rest fits together with the dots. In a very
    // narrow box nothing is left but the dots, which may still be too wide.
    while (!kept.empty() && font.Width(kept + L"...") > width)
        kept.pop_back();
    return kept + L"...";
}

} // namespace

// Lays the text out in device pixels, then either reports the size (DT_CALCRECT) or draws line by
// line. The result is the height in logical units from the top of the box to the end of the last
// line; 0 means failure.
int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format)
{
    DcObject* dc = FindDc(hdc);
    if (dc == nullptr)
        return 0;
    if (rect == nullptr || (text == nullptr && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring_view raw(text != nullptr ? text : L"", Length(text, count));
    const std::wstring shown = (format & DT_NOPREFIX) ? std::wstring(raw) : WithoutPrefixes(raw);
    const RECT box = ToDevice(*dc, *rect);
    const Font& font = FontFor(FontOf(*dc).logFont);
    const int lineHeight = font.Metrics().height;
    const int boxWidth = box.right - box.left;
    std::vector<std::wstring> lines = BreakLines(font, shown, format, boxWidth);
    // Shortening comes after line breaking and applies to each line by itself.
    if (format & DT_END_ELLIPSIS)
        for (std::wstring& line : lines)
            line = WithEllipsis(font, line, boxWidth);
    const int total = lineHeight * static_cast<int>(lines.size());
    int top = box.top;
    // Vertical placement applies to single-line text; otherwise the lines start at the top. A
    // 16-pixel line centred in a 40-pixel box starts 12 below its top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = box.top + (box.bottom - box.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = box.bottom - lineHeight;
    }
    // Returns before any drawing. The left and top edges stay, and the other two are moved to
    // enclose the widest line and all line heights.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::wstring& line : lines)
            widest = std::max(widest, font.Width(line));
        rect->right = rect->left + LogicalX(*dc, widest);
        rect->bottom = rect->top + LogicalY(*dc, total);
        return LogicalY(*dc, total);
    }
    std::optional<RECT> clip;
    if (!(format & DT_NOCLIP))
        clip = box;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is placed by its own width. A centred or right-aligned line wider than the box
        // starts left of it, and the clip cuts it unless DT_NOCLIP is set.
        const int width = font.Width(lines[i]);
        int left = box.left;
        if (format & DT_CENTER)
            left = box.left + (boxWidth - width) / 2;
        else if (format & DT_RIGHT)
            left = box.right - width;
        const POINT p{left, top + lineHeight * static_cast<int>(i)};
        // The explicit alignment, with a position already computed, makes DrawTextW independent of
        // the context's text alignment and current position.
        OutputLine(*dc, p, TA_LEFT | TA_TOP, LineOut{lines[i], {}, {}, clip});
        // The mnemonic's character is underlined, one pixel below the baseline, in the text's colour (when the
        // text is drawn as one line as it stands).
        const std::size_t mnemonic = (format & DT_NOPREFIX) != 0 ? std::wstring::npos : MnemonicIndex(raw);
        // The index refers to shown, so it is not used once a line was shortened or broken. npos,
        // for no mnemonic, fails the last test.
        if (lines.size() == 1 && lines[i] == shown && mnemonic < shown.size()) {
            // Both ends come from measuring the text before and including the character, so the
            // rule spans exactly its advance.
            const int from = p.x + font.Width(shown.substr(0, mnemonic));
            const int to = p.x + font.Width(shown.substr(0, mnemonic + 1));
            RECT rule{from, p.y + font.Metrics().ascent + 1, to, p.y + font.Metrics().ascent + 2};
            // FillRects gets no text clip of its own, so the rule is cut to the box here.
            if (clip)
                rule = Intersect(rule, *clip);
            if (rule.right > rule.left && rule.bottom > rule.top) {
                DrawScope scope(*dc, true, rule);
                dc->device->FillRects(std::span<const RECT>(&rule, 1), dc->state.textColour, DeviceClip(*dc));
            }
        }
    }
    return LogicalY(*dc, top - box.top + total);
}
