// Writes what the clipboard holds into files, so a run can show what a copy produced: text as UTF-8,
// an enhanced metafile as its call list and as a PNG of it played at its frame's size on the screen.
#pragma once

#include "platform/gdi/Metafile.h"

#include <optional>
#include <string>
#include <vector>

// The clipboard's contents as the writer takes them (the clipboard keeps owning the metafile).
struct ClipboardContents {
    std::optional<std::wstring> text; // CF_UNICODETEXT
    HENHMETAFILE metafile = nullptr;  // CF_ENHMETAFILE
};

// Writes <folder>/<name>.txt (the text), <name>-metafile.txt (one call a line) and <name>-metafile.png
// (white background) for what contents hold; answers the files written. A metafile with an empty frame
// gets no picture.
std::vector<std::string> WriteClipboardContents(const ClipboardContents& contents, const std::string& folder,
                                                const std::string& name = "clipboard");
