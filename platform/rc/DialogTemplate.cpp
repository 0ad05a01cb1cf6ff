/*
 * Serialises a DialogTemplate in one forward pass: the header, the optional font, then the items
 * in their vector order. The helpers append to a single growing vector, so the order of the calls
 * is the binary layout. The template's extended flag picks the layout for the header, the font and
 * the items alike.
 */
#include "platform/rc/DialogTemplate.h"

#include "platform/rc/ByteWriter.h"

#include "platform/win32/ControlStyles.h"

#include <stdexcept>

namespace rc {
namespace {

// The marker word lets a reader tell an ordinal from text: kButtonClass is written as the words
// 0xFFFF, 0x0080.
void PutTextOrOrdinal(std::vector<uint8_t>& out, const TextOrOrdinal& value)
{
    if (value.isOrdinal) {
        PutWord(out, 0xFFFF);
        PutWord(out, value.ordinal);
    } else {
        PutText(out, value.text);
    }
}

// The cast keeps the bit pattern of negative coordinates: -1 is written as 0xFFFF.
void PutRect(std::vector<uint8_t>& out, int16_t x, int16_t y, int16_t cx, int16_t cy)
{
    for (int16_t v : {x, y, cx, cy})
        PutWord(out, static_cast<uint16_t>(v));
}

// The style fields that open the header and every item: the extended layout puts the help id first and
// the extended style before the style.
void PutStyles(std::vector<uint8_t>& out, bool extended, uint32_t helpId, uint32_t exStyle, uint32_t style)
{
    if (extended) {
        PutDword(out, helpId);
        PutDword(out, exStyle);
        PutDword(out, style);
    } else {
        PutDword(out, style);
        PutDword(out, exStyle);
    }
}

} // namespace

std::vector<uint8_t> DialogEncoder::Encode(const DialogTemplate& dialog)
{
    // The count field has 16 bits. Without this check 65536 items would be cast to a count of 0.
    if (dialog.items.size() > 0xFFFF)
        throw std::length_error("a dialog holds at most 65535 controls");
    const auto count = static_cast<uint16_t>(dialog.items.size());
    std::vector<uint8_t> out;
    if (dialog.extended) {
        PutWord(out, 1);
        PutWord(out, kSignature);
    }
    PutStyles(out, dialog.extended, dialog.helpId, dialog.exStyle, dialog.style);
    PutWord(out, count);
    PutRect(out, dialog.x, dialog.y, dialog.cx, dialog.cy);
    PutWord(out, 0);  // no menu
    PutWord(out, 0);  // the predefined dialog class
    PutText(out, dialog.caption);
    // The style bit announces the font fields to a reader, so a font given without DS_SETFONT is
    // left out.
    if ((dialog.style & DS_SETFONT) != 0 && dialog.font) {
        PutWord(out, dialog.font->pointSize);
        if (dialog.extended) {
            PutWord(out, dialog.font->weight);
            out.push_back(dialog.font->italic);
            out.push_back(dialog.font->charset);
        }
        PutText(out, dialog.font->face);
    }
    for (const DialogItem& item : dialog.items) {
        // Texts of varying length come before an item, so alignment is restored here. Nothing is
        // padded after the last item.
        Pad(out);
        PutStyles(out, dialog.extended, item.helpId, item.exStyle, item.style);
        PutRect(out, item.x, item.y, item.cx, item.cy);
        if (dialog.extended)
            PutDword(out, item.id);
        else
            PutWord(out, static_cast<uint16_t>(item.id));
        PutTextOrOrdinal(out, item.windowClass);
        PutTextOrOrdinal(out, item.text);
        PutWord(out, 0);  // no creation data
    }
    return out;
}

} // namespace rc
