/*
 * Saves what a clipboard snapshot holds as files under one base name. Text and metafile are
 * handled independently, and a path joins the answer when its own write reported success, so a
 * failed picture still leaves the text and the call list reported. The picture is drawn into a
 * white screen-compatible bitmap and then encoded as PNG.
 */
#include "host/app/ClipboardWriter.h"

#include "platform/gdi/Gdi.h"
#include "platform/win32/CodePage.h"

#include <fstream>

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// The metafile played into a white screen bitmap of its frame's size.
bool WritePicture(HENHMETAFILE metafile, const std::string& path)
{
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(metafile, sizeof header, &header) == 0)
        return false;
    HDC screen = GetDC(nullptr);
    // rclFrame is in hundredths of a millimetre and HORZSIZE in millimetres, hence the factor 100:
    // a frame 5000 wide (50 mm) on a screen 1920 pixels and 480 mm across gives 5000 × 1920 /
    // 48000 = 200 pixels.
    const int width = MulDiv(header.rclFrame.right - header.rclFrame.left, GetDeviceCaps(screen, HORZRES),
                             GetDeviceCaps(screen, HORZSIZE) * 100);
    const int height = MulDiv(header.rclFrame.bottom - header.rclFrame.top, GetDeviceCaps(screen, VERTRES),
                              GetDeviceCaps(screen, VERTSIZE) * 100);
    bool written = false;
    if (width > 0 && height > 0) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        const RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        written = PlayEnhMetaFile(dc, metafile, &all) && platform::SaveBitmapPng(bitmap, path);
        // The bitmap has to leave the DC first, since GDI does not delete one that is still
        // selected.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return written;
}

} // namespace

std::vector<std::string> WriteClipboardContents(const ClipboardContents& contents, const std::string& folder,
                                                const std::string& name)
{
    std::vector<std::string> files;
    const std::string base = folder + "/" + name;
    if (contents.text && WriteText(base + ".txt", platform::WideToUtf8(*contents.text)))
        files.push_back(base + ".txt");
    if (contents.metafile != nullptr) {
        std::string calls;
        for (const std::string& line : platform::DescribeMetafile(contents.metafile))
            calls += line + "\n";
        if (WriteText(base + "-metafile.txt", calls))
            files.push_back(base + "-metafile.txt");
        if (WritePicture(contents.metafile, base + "-metafile.png"))
            files.push_back(base + "-metafile.png");
    }
    return files;
}
