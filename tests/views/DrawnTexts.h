// The texts a metafile recorded and the boxes their glyph cells cover, to check that texts drawn by
// different parts of a picture keep apart.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Metafile.h"
#include "platform/win32/CodePage.h"

#include <regex>
#include <string>
#include <vector>

namespace viewtest {

// A text of a recording: the start of its baseline, its text, font and height, and whether it runs upward.
struct DrawnText {
    int x = 0, y = 0;
    std::string text;
    std::string face;
    int height = 0;
    bool upward = false;
};

inline std::vector<DrawnText> TextsOf(const std::vector<std::string>& calls)
{
    static const std::regex text(R"re(^Text \((-?\d+),(-?\d+)\) "([^"]*)" font "([^"]*)" (-?\d+) \d+( escapement 900)?.*$)re");
    std::vector<DrawnText> texts;
    for (const std::string& call : calls) {
        std::smatch m;
        if (std::regex_match(call, m, text))
            texts.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], m[4], std::stoi(m[5]), m[6].matched});
    }
    return texts;
}

inline std::vector<DrawnText> TextsOf(HENHMETAFILE metafile) { return TextsOf(platform::DescribeMetafile(metafile)); }

// The box t covers, measured in its font on measure (a context of the device it was drawn for): from the
// ascent above its baseline to the descent below, along its width (turned for an upward text).
inline RECT BoxOf(const DrawnText& t, HDC measure)
{
    const std::wstring face(t.face.begin(), t.face.end());
    const HFONT font = CreateFontW(t.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    const HGDIOBJ old = SelectObject(measure, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(measure, &metrics);
    const std::wstring wide = platform::Utf8ToWide(t.text);
    SIZE size{};
    GetTextExtentPoint32W(measure, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(measure, old);
    DeleteObject(font);
    if (t.upward)
        return RECT{t.x - metrics.tmAscent, t.y - size.cx, t.x + metrics.tmDescent, t.y};
    return RECT{t.x, t.y - metrics.tmAscent, t.x + size.cx, t.y + metrics.tmDescent};
}

inline bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace viewtest
