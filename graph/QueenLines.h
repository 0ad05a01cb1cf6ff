// The concrete queens: a square marker pair, vertical and horizontal lines (plain, with their value as a
// label, or as one side of a box of four lines).
#pragma once

#include "graph/Queen.h"

#include <string>

namespace MGraph1 {

// value in general format with digits significant digits ("%.4g" for 4).
std::wstring FormatAxisNumber(double value, int digits);

// A font of the label face at points on the screen (or dc), turned by tenths of a degree.
class QueenFont {
public:
    QueenFont() = default;
    QueenFont(const QueenFont&) = delete;
    QueenFont& operator=(const QueenFont&) = delete;
    ~QueenFont() { Reset(); }
    // Rebuilds the font for dc (null: the screen); returns its text height.
    int Build(HDC dc, int points, int escapement);
    HFONT Handle() const noexcept { return font_; }

private:
    void Reset();
    HFONT font_ = nullptr;
};

// An 11 x 11 square at the committed position in the track colour and one at the live position.
class QueenBlob : public Queen {
public:
    QueenBlob(COLORREF colour, int32_t id, COLORREF trackColour);
    double HitDistance(double x, double y) override;
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;

protected:
    // The committed position in pixels from the plot's top-left corner.
    double CommittedPixelX() const { return (x0 + xPixelMap->offset) * xPixelMap->scale; }
    double CommittedPixelY() const { return (y0 + yPixelMap->offset) * yPixelMap->scale; }
    // A 1-pixel line from (x1, y1) to (x2, y2) (last point excluded) in colour.
    static void Line(HDC dc, COLORREF colour, int x1, int y1, int x2, int y2, int style = PS_SOLID);
};

class QueenLineV : public QueenBlob {
public:
    QueenLineV(COLORREF colour, int32_t id, COLORREF trackColour);
    double HitDistance(double x, double y) override;
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void DrawTrackGhost(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    // The label's points at dc's resolution (a printer's labels are as large on paper as the screen's).
    void UpdateFont(HDC dc) override { labelFont_.Build(dc, labelPointSize, 900); }

protected:
    // The label text at its place (turned by 90 degrees, bottom-aligned left of the line).
    virtual void DrawLabel(HDC dc, const RECT& plotRect, int x);

    QueenFont labelFont_;
};

class QueenLineH : public QueenBlob {
public:
    QueenLineH(COLORREF colour, int32_t id, COLORREF trackColour);
    double HitDistance(double x, double y) override;
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void DrawTrackGhost(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void UpdateFont(HDC dc) override { labelFont_.Build(dc, labelPointSize, 0); }

protected:
    virtual void DrawLabel(HDC dc, const RECT& plotRect, int y);

    QueenFont labelFont_;
};

// A vertical line labelled with its x through the x unit map, above the plot.
class QueenLineVLabelled : public QueenLineV {
public:
    explicit QueenLineVLabelled(int32_t id);
    void UpdateLabelMetrics() override { textHeight_ = valueFont_.Build(nullptr, labelPointSize, 0); }
    void UpdateFont(HDC dc) override
    {
        QueenLineV::UpdateFont(dc);
        textHeight_ = valueFont_.Build(dc, labelPointSize, 0);
    }
    int TextHeight() const noexcept { return textHeight_; }
    // The value the label shows now.
    std::wstring LabelText() const;
    // The label's box on dc for the line at column x; false when it would not lie inside frameRect's
    // left and right edges, and is left out.
    bool LabelBox(HDC dc, const RECT& plotRect, const RECT& frameRect, int x, RECT& box) const;

protected:
    void DrawLabel(HDC dc, const RECT& plotRect, int x) override;
    // Draws the label unless it does not fit or overlaps other (when given); the line stays.
    void DrawFittedLabel(HDC dc, const RECT& plotRect, const RECT& frameRect, int x, const RECT* other);

    QueenFont valueFont_;
    int textHeight_ = 0;
};

// A horizontal line labelled with its y through the y unit map, right of the plot.
class QueenLineHLabelled : public QueenLineH {
public:
    explicit QueenLineHLabelled(int32_t id);
    void DrawTrackGhost(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void UpdateLabelMetrics() override { textHeight_ = valueFont_.Build(nullptr, labelPointSize, 0); }
    void UpdateFont(HDC dc) override
    {
        QueenLineH::UpdateFont(dc);
        textHeight_ = valueFont_.Build(dc, labelPointSize, 0);
    }
    // The width of text in the value font on the screen.
    int TextWidth(const std::wstring& text) const;
    int TextHeight() const noexcept { return textHeight_; }
    std::wstring LabelText() const;
    // The label's box on dc for the line at row y; false when it would end past frameRect's right edge.
    bool LabelBox(HDC dc, const RECT& plotRect, const RECT& frameRect, int y, RECT& box) const;

protected:
    void DrawLabel(HDC dc, const RECT& plotRect, int y) override;
    void DrawFittedLabel(HDC dc, const RECT& plotRect, const RECT& frameRect, int y, const RECT* other);

    QueenFont valueFont_;
    int textHeight_ = 0;
};

// One side of a box: drawn between its two partner sides across, with a dash-dot line on to the plot's
// top (V) or right edge (H) in the side colour.
class QueenLineVBoxSide : public QueenLineVLabelled {
public:
    explicit QueenLineVBoxSide(int32_t id) : QueenLineVLabelled(id) {}
    double HitDistance(double x, double y) override;
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void DrawTrackGhost(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;

    // Where the line and its label show now: false when the line is not drawn or its label is left out.
    bool ShownLabelBox(HDC dc, const RECT& plotRect, const RECT& frameRect, RECT& box) const;

    Queen* partner1 = nullptr; // the two horizontal sides; not owned
    Queen* partner2 = nullptr;
    // The other vertical side, drawn first: where their labels would overlap or come within a space of
    // each other, this one's is left out.
    const QueenLineVBoxSide* labelYieldsTo = nullptr;
    COLORREF sideColour = 0xDCDCFF;

private:
    // The line's column and rows in the plot; false when it is not drawn.
    bool Place(const RECT& plotRect, int& px, int& from, int& to) const;
};

class QueenLineHBoxSide : public QueenLineHLabelled {
public:
    explicit QueenLineHBoxSide(int32_t id) : QueenLineHLabelled(id) {}
    double HitDistance(double x, double y) override;
    void OnDraw(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;
    void DrawTrackGhost(HDC dc, HDC dc2, const RECT& plotRect, const RECT& frameRect) override;

    bool ShownLabelBox(HDC dc, const RECT& plotRect, const RECT& frameRect, RECT& box) const;

    Queen* partner1 = nullptr; // the two vertical sides; not owned
    Queen* partner2 = nullptr;
    // The other horizontal side, drawn first: where their labels would overlap or come within a space of
    // each other, this one's is left out.
    const QueenLineHBoxSide* labelYieldsTo = nullptr;
    COLORREF sideColour = 0xDCDCFF;

private:
    bool Place(const RECT& plotRect, int& py, int& from, int& to) const;
};

} // namespace MGraph1
