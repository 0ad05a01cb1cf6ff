/*
 * Turns a logical font into a measured, drawable Cairo font and keeps it for the process. FontFor
 * first looks through a small per-thread list, then FindOrMakeFont resolves the face to a family,
 * builds a key and takes a lock to find or construct the FaceFont. The constructor gets its face
 * file from the shared font set and works out metrics, em size and scaled fonts once. Advances and
 * Draw then share one glyph cache, so measured and drawn text agree. The fixed-metric flag takes
 * part in both lookups, so a switch shows at the next FontFor call.
 */
#include "platform/gdi/Font.h"

#include "platform/gdi/Text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <cwctype>

namespace platform::gdi {

namespace {

std::atomic<bool> fixedMetricFont{false};

// The numeric order matters: FaceFor multiplies it by two to index kFontFiles, so a new family
// needs its two files at the same place there and larger arrays in FontSet.
enum class Family { Sans, Serif, Mono };

// The files of the layer's font set, in the order of Family, regular then bold.
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",     "DejaVuSerif.ttf",
                                      "DejaVuSerif-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"};

// A face file opened once: the FreeType face and Cairo's face over it.
struct Face {
    // Null when the library or the file could not be opened; readers test this pointer before they
    // ask for tables or glyph indices.
    FT_Face ft = nullptr;
    cairo_font_face_t* cairo = nullptr;
};

// The font set: the bundled face files, each opened directly when a font first needs it. Every family
// the layer resolves to is one of these files, so nothing is matched: user settings and other installed
// fonts never change what is drawn or measured, and no font configuration is built at start.
class FontSet {
public:
    FontSet() { FT_Init_FreeType(&library_); }

    // Called under FindOrMakeFont's lock.
    const Face& FaceFor(Family family, bool bold)
    {
        // Two slots per family: Serif bold gives 1 * 2 + 1 = 3, which is DejaVuSerif-Bold.ttf.
        const int index = static_cast<int>(family) * 2 + (bold ? 1 : 0);
        Face& face = faces_[index];
        if (!opened_[index]) {
            // Marked before the attempt, so a file that fails to open is tried once and later
            // calls get the same empty face.
            opened_[index] = true;
            const std::string path = std::string(PLATFORM_FONT_DIR) + "/" + kFontFiles[index];
            if (library_ != nullptr && FT_New_Face(library_, path.c_str(), 0, &face.ft) == 0)
                face.cairo = cairo_ft_font_face_create_for_ft_face(face.ft, 0);
            else
                face.ft = nullptr;
        }
        return face;
    }

private:
    FT_Library library_ = nullptr;
    // Fonts keep pointers into this array, so its elements must stay where they are.
    Face faces_[6];
    bool opened_[6] = {};
};

FontSet& TheFontSet()
{
    static FontSet* set = new FontSet(); // lives as long as the process: fonts are handed out by reference
    return *set;
}

// Compares whole names without regard to case: "Tahoma Bold" does not match L"Tahoma", because one
// name goes on where the other ends. A face name that fills all LF_FACESIZE characters has no
// terminator, so the index is tested before a[i] is read.
bool FaceIs(const LOGFONTW& lf, const wchar_t* name)
{
    const wchar_t* a = lf.lfFaceName;
    std::size_t i = 0;
    for (; i < LF_FACESIZE && a[i] != 0 && name[i] != 0; ++i)
        if (std::towlower(a[i]) != std::towlower(name[i]))
            return false;
    return (i == LF_FACESIZE || a[i] == 0) && name[i] == 0;
}

struct Resolved {
    Family family = Family::Sans;
    bool fixedMetric = false;
};

// The first match wins, so the order is the rule: fixed metrics, then known names, then the family
// bits, then the pitch. Tahoma with FF_ROMAN set stays Sans, and an unknown face that is both
// roman and fixed pitch becomes Serif.
Resolved Resolve(const LOGFONTW& lf, bool fixedMetric)
{
    if (fixedMetric || FaceIs(lf, L"Test Fixed"))
        return {Family::Mono, true};
    static const wchar_t* const sans[] = {L"MS Shell Dlg 2", L"MS Shell Dlg", L"Tahoma", L"MS Sans Serif",
                                          L"DejaVu Sans"};
    for (const wchar_t* name : sans)
        if (FaceIs(lf, name))
            return {Family::Sans, false};
    if (FaceIs(lf, L"DejaVu Serif"))
        return {Family::Serif, false};
    if (FaceIs(lf, L"DejaVu Sans Mono"))
        return {Family::Mono, false};
    // The high four bits hold the family and the low two the pitch, hence the two masks.
    if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN)
        return {Family::Serif, false};
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        return {Family::Mono, false};
    return {Family::Sans, false};
}

constexpr BYTE FamilyBits(Family f)
{
    return f == Family::Serif ? FF_ROMAN : f == Family::Mono ? FF_MODERN : FF_SWISS;
}

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

class FaceFont final : public Font {
public:
    // Order matters here: MakeScaledFont reads face_ and em_, so both must be set before the
    // scaled fonts are made at the end.
    FaceFont(const LOGFONTW& lf, const Resolved& resolved) : fixed_(resolved.fixedMetric)
    {
        const bool bold = lf.lfWeight >= FW_SEMIBOLD;
        face_ = &TheFontSet().FaceFor(resolved.family, bold);
        FT_Face ft = face_->ft;
        // Without a face, this em and the 0.8 and 0.2 shares below still give usable metrics.
        const double upem = ft != nullptr ? ft->units_per_EM : 2048.0;
        const TT_OS2* os2 = ft != nullptr ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2)) : nullptr;
        const TT_HoriHeader* hhea =
            ft != nullptr ? static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA)) : nullptr;
        metrics_.weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
        metrics_.charSet = lf.lfCharSet;
        metrics_.italic = lf.lfItalic;
        metrics_.underlined = lf.lfUnderline;
        metrics_.struckOut = lf.lfStrikeOut;
        const bool monospace = resolved.family == Family::Mono;
        // TMPF_FIXED_PITCH is inverted in the Windows API: the bit set means variable pitch, so
        // the monospaced family leaves it out.
        metrics_.pitchAndFamily = static_cast<BYTE>(FamilyBits(resolved.family) | TMPF_VECTOR | TMPF_TRUETYPE |
                                                    (monospace ? 0 : TMPF_FIXED_PITCH));
        if (fixed_) {
            // Integer arithmetic throughout: lfHeight -13 gives h = 13, descent 13 / 5 = 2, ascent
            // 11 and advance 14 / 2 = 7.
            const int h = lf.lfHeight == 0 ? 16 : std::abs(static_cast<int>(lf.lfHeight));
            metrics_.height = h;
            metrics_.ascent = h - h / 5;
            metrics_.descent = h / 5;
            metrics_.aveCharWidth = metrics_.maxCharWidth = advance_ = (h + 1) / 2;
            em_ = 0.8 * h;
        } else {
            const double winAscent = os2 != nullptr ? os2->usWinAscent : 0.8 * upem;
            const double winDescent = os2 != nullptr ? os2->usWinDescent : 0.2 * upem;
            // lfHeight < 0: the em size; > 0: the cell height (ascent plus descent); 0: a 16-pixel cell.
            const double cell = lf.lfHeight == 0 ? 16.0 : static_cast<double>(lf.lfHeight);
            // With 1000 units per em, win ascent 900 and descent 300, lfHeight 12 gives an em of
            // 12 * 1000 / 1200 = 10 and an ascent of 9. lfHeight -12 gives an em of 12, ascent 11
            // (10.8), descent 4 (3.6) and so a height of 15.
            em_ = cell < 0 ? -cell : cell * upem / (winAscent + winDescent);
            const double scale = em_ / upem;
            metrics_.ascent = Round(winAscent * scale);
            if (cell > 0) {
                metrics_.height = static_cast<int>(cell);
                // Taken as the remainder, not rounded by itself, so that ascent plus descent
                // equals the requested cell height exactly.
                metrics_.descent = metrics_.height - metrics_.ascent;
            } else {
                metrics_.descent = Round(winDescent * scale);
                metrics_.height = metrics_.ascent + metrics_.descent;
            }
            metrics_.internalLeading = std::max(0, metrics_.height - Round(em_));
            if (hhea != nullptr) {
                // The part of the line gap that the win cell has not already used up. Descender is
                // signed and normally negative, so subtracting it adds its size: a gap of 200, a
                // win cell of 1200 and 900 - (-200) = 1100 leave 200 - 100 = 100 units. A negative
                // result becomes 0.
                const double lineGap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
                metrics_.externalLeading = std::max(0, Round(lineGap * scale));
                metrics_.maxCharWidth = Round(hhea->advance_Width_Max * scale);
            }
            metrics_.aveCharWidth = os2 != nullptr ? Round(os2->xAvgCharWidth * scale) : Round(em_ / 2);
        }
        upright_ = MakeScaledFont(0.0);
        // lfEscapement counts tenths of a degree, anticlockwise: 900 is a quarter turn.
        angle_ = lf.lfEscapement / 10.0 * M_PI / 180.0;
        // For whole turns both pointers share one font, with an extra reference taken so that the
        // destructor can release each of them without a test.
        rotated_ = lf.lfEscapement % 3600 == 0 ? cairo_scaled_font_reference(upright_) : MakeScaledFont(angle_);
    }
    ~FaceFont() override
    {
        cairo_scaled_font_destroy(upright_);
        cairo_scaled_font_destroy(rotated_);
    }

    const FontMetrics& Metrics() const override { return metrics_; }

    // Gives one entry per wchar_t and replaces what out held. The fixed grid needs no glyph
    // lookup.
    void Advances(std::wstring_view text, std::vector<int>& out) const override
    {
        out.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            out[i] = fixed_ ? advance_ : Glyph(text[i]).advance;
    }

    // Walks along the baseline from run.origin, turning each distance into x and y by the
    // escapement. Device y grows downwards, so the sine part is subtracted: at 90 degrees a
    // distance of 10 puts the glyph 10 pixels above the origin.
    void Draw(cairo_t* cr, const TextRun& run) const override
    {
        const double c = std::cos(angle_), s = std::sin(angle_);
        glyphs_.resize(run.text.size());
        double along = 0;
        for (std::size_t i = 0; i < run.text.size(); ++i) {
            const GlyphInfo& g = Glyph(run.text[i]);
            double offset = along;
            if (fixed_)
                offset += (advance_ - g.fineAdvance) / 2.0; // the glyph sits in the middle of its cell
            glyphs_[i] = cairo_glyph_t{g.index, run.origin.x + offset * c, run.origin.y - offset * s};
            // The run may carry its own advances; characters beyond the end of that list use the
            // glyph's advance. After the loop, along is the run's length, which the rules below
            // rely on.
            along += i < run.advances.size() ? run.advances[i] : g.advance;
        }
        cairo_set_scaled_font(cr, rotated_);
        cairo_set_source_rgb(cr, GetRValue(run.colour) / 255.0, GetGValue(run.colour) / 255.0,
                             GetBValue(run.colour) / 255.0);
        cairo_show_glyphs(cr, glyphs_.data(), static_cast<int>(glyphs_.size()));
        // Underline and strike-out: a line of a twentieth of the em (at least one pixel) along the run.
        const double thickness = std::max(1.0, std::round(em_ / 20.0));
        // Draws in the run's own frame: after the move and turn, x runs along the baseline and a
        // positive below lies under it. The save and restore keep the turn from reaching the
        // caller's context.
        auto rule = [&](double below) {
            cairo_save(cr);
            cairo_translate(cr, run.origin.x, run.origin.y);
            cairo_rotate(cr, -angle_);
            cairo_rectangle(cr, 0, below, along, thickness);
            cairo_fill(cr);
            cairo_restore(cr);
        };
        if (metrics_.underlined)
            rule(std::max(1.0, std::round(metrics_.descent / 2.0)));
        if (metrics_.struckOut)
            rule(-std::round(metrics_.ascent / 3.0));
    }

private:
    struct GlyphInfo {
        unsigned long index = 0;
        int advance = 0;
        double fineAdvance = 0;
    };

    // The size and the turn go into the font matrix while the CTM stays the identity. The angle is
    // negated because a positive Cairo rotation turns clockwise when y points down. The caller
    // owns the reference returned.
    cairo_scaled_font_t* MakeScaledFont(double angle) const
    {
        cairo_matrix_t fontMatrix, ctm;
        cairo_matrix_init_scale(&fontMatrix, em_, em_);
        if (angle != 0.0)
            cairo_matrix_rotate(&fontMatrix, -angle);
        cairo_matrix_init_identity(&ctm);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
        cairo_scaled_font_t* font = cairo_scaled_font_create(face_->cairo, &fontMatrix, &ctm, options);
        cairo_font_options_destroy(options);
        return font;
    }

    // Looks up and measures a character once. A character the face lacks gets index 0, the missing
    // glyph, and is cached like the rest. References to unordered_map elements survive rehashing,
    // so the result stays valid while more glyphs are added.
    const GlyphInfo& Glyph(wchar_t ch) const
    {
        auto it = glyphCache_.find(ch);
        if (it != glyphCache_.end())
            return it->second;
        GlyphInfo g;
        if (face_->ft != nullptr)
            g.index = FT_Get_Char_Index(face_->ft, static_cast<FT_ULong>(ch));
        cairo_glyph_t glyph{g.index, 0, 0};
        cairo_text_extents_t extents{};
        // Measured with the upright font even for rotated text, since x_advance of a turned font
        // is only the horizontal part of the step.
        cairo_scaled_font_glyph_extents(upright_, &glyph, 1, &extents);
        g.fineAdvance = extents.x_advance;
        g.advance = fixed_ ? advance_ : Round(extents.x_advance);
        return glyphCache_.emplace(ch, g).first->second;
    }

    const Face* face_ = nullptr;
    bool fixed_ = false;
    int advance_ = 0;
    double em_ = 16;
    double angle_ = 0;
    FontMetrics metrics_;
    cairo_scaled_font_t* upright_ = nullptr;
    cairo_scaled_font_t* rotated_ = nullptr;
    mutable std::unordered_map<wchar_t, GlyphInfo> glyphCache_;
    // Scratch for Draw, kept between calls to reuse its memory.
    mutable std::vector<cairo_glyph_t> glyphs_;
};

// What makes two logical fonts draw alike.
std::wstring KeyOf(const LOGFONTW& lf, const Resolved& r)
{
    std::wstring key;
    key.reserve(16);
    // Holds the resolved family instead of the face name, so Tahoma and an unknown sans face share
    // one font. Italic draws upright but is reported by the metrics, so it still counts. A further
    // LOGFONTW field read by FaceFont must be added here, or differing fonts would be taken for
    // the same one.
    const LONG values[] = {lf.lfHeight, lf.lfEscapement, lf.lfWeight >= FW_SEMIBOLD ? 1 : 0, lf.lfWeight,
                           lf.lfUnderline, lf.lfStrikeOut, lf.lfItalic, lf.lfCharSet,
                           static_cast<LONG>(r.family), r.fixedMetric ? 1 : 0};
    for (LONG v : values)
        key += static_cast<wchar_t>(v), key += L',';
    return key;
}

} // namespace

// Sums the rounded advances, so the width matches where Draw puts the end of a run that has no
// advances of its own; empty text gives 0.
int Font::Width(std::wstring_view text) const
{
    std::vector<int> advances;
    Advances(text, advances);
    int width = 0;
    for (int a : advances)
        width += a;
    return width;
}

namespace {

// The font drawing lf as the font set makes it, made on first use.
const Font& FindOrMakeFont(const LOGFONTW& lf, bool fixedMetric)
{
    static std::mutex mutex;
    static auto* fonts = new std::unordered_map<std::wstring, std::unique_ptr<Font>>();
    const Resolved resolved = Resolve(lf, fixedMetric);
    const std::wstring key = KeyOf(lf, resolved);
    // Held while the font is constructed too: this keeps two threads from making the same font and
    // guards the font set's tables, which the constructor fills.
    std::lock_guard lock(mutex);
    auto it = fonts->find(key);
    if (it == fonts->end())
        it = fonts->emplace(key, std::make_unique<FaceFont>(lf, resolved)).first;
    return *it->second;
}

// The fonts a thread asked for last, by the logical font's bytes: drawing asks for the same few fonts
// call after call, and the font set never drops a font, so a remembered one stays valid.
struct RecentFont {
    LOGFONTW logFont{};
    bool fixedMetric = false;
    const Font* font = nullptr;
};

} // namespace

// A hit needs no lock. The comparison covers all bytes, including those after the face name's
// terminator; a difference there merely costs a miss, and FindOrMakeFont then finds the same font
// by key.
const Font& FontFor(const LOGFONTW& deviceFont)
{
    thread_local std::array<RecentFont, 4> recent;
    thread_local std::size_t nextRecent = 0;
    // Read once, so that the search, the font made and the entry stored all go by the same value
    // if another thread switches it meanwhile.
    const bool fixedMetric = fixedMetricFont;
    for (const RecentFont& r : recent)
        if (r.font != nullptr && r.fixedMetric == fixedMetric &&
            std::memcmp(&r.logFont, &deviceFont, sizeof deviceFont) == 0)
            return *r.font;
    const Font& font = FindOrMakeFont(deviceFont, fixedMetric);
    recent[nextRecent] = RecentFont{deviceFont, fixedMetric, &font};
    // Replaces entries in turn, by age of storing and not by last use.
    nextRecent = (nextRecent + 1) % recent.size();
    return font;
}

} // namespace platform::gdi

namespace platform {

// References handed out earlier keep their metrics; callers must ask FontFor again to see the
// change.
void UseFixedMetricFont(bool on)
{
    gdi::fixedMetricFont = on;
}

} // namespace platform
