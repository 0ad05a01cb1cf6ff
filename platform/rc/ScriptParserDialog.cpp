// DIALOG and DIALOGEX resources:
//
//   name DIALOGEX x, y, cx, cy [, helpId]     (DIALOG: no help id)
//   [STYLE style] [EXSTYLE [=] style] [CAPTION "text"]
//   [FONT size, "face" [, weight [, italic [, charset]]]]   (DIALOG: size and face only)
//   [LANGUAGE l, s] [CHARACTERISTICS n] [VERSION n]
//   BEGIN controls END
//
// A dialog without STYLE is WS_POPUP | WS_BORDER | WS_SYSMENU; FONT adds DS_SETFONT. Controls:
//
//   CONTROL text, id, class, style, x, y, cx, cy [, exStyle [, helpId]]
//   LTEXT (and the other text statements) text, id, x, y, cx, cy [, style [, exStyle [, helpId]]]
//   EDITTEXT, COMBOBOX, SCROLLBAR id, x, y, cx, cy [, style [, exStyle [, helpId]]]
//
// The help id is for DIALOGEX only. A text is a quoted text or an ordinal (a resource id, e.g. the
// bitmap of an SS_BITMAP static). Every control is WS_CHILD | WS_VISIBLE plus its statement's implicit
// styles (the table below); a given style adds to them, NOT removes bits, and a given type (a combo
// box's CBS_DROPDOWN, a static's SS_BITMAP) replaces the statement's type instead of mixing with it.
// CONTROL's class is a quoted or bare name, the predefined ones ("Button", "Edit", "Static", "ListBox",
// "ScrollBar", "ComboBox", in any case) kept as their ordinals, or a number taken as an ordinal.
#include "platform/rc/ScriptParser.h"

#include "platform/rc/ExpressionParser.h"
#include "platform/rc/RcError.h"

#include "platform/win32/ControlStyles.h"
#include "platform/win32/Window.h"

#include <cwctype>
#include <stdexcept>

namespace rc {

struct ScriptParser::ControlKind
{
    const char* keyword;
    bool hasText;
    uint16_t classOrdinal;  // 0: CONTROL names its class
    uint32_t type;          // the implicit type
    uint32_t typeMask;      // the bits that hold the type
    uint32_t flags;         // further implicit styles, besides WS_CHILD | WS_VISIBLE
};

namespace {

constexpr uint16_t kDialogType = 5;  // RT_DIALOG
constexpr uint32_t kControlStyle = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr uint32_t kEditAlignMask = ES_LEFT | ES_CENTER | ES_RIGHT;
constexpr uint32_t kComboTypeMask = CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST;


// Predefined class names that templates hold as ordinals.
uint16_t PredefinedClass(std::wstring name)
{
    for (auto& c : name)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    static const std::pair<const wchar_t*, uint16_t> classes[] = {
        {L"BUTTON", kButtonClass},       {L"EDIT", kEditClass},           {L"STATIC", kStaticClass},
        {L"LISTBOX", kListBoxClass},     {L"SCROLLBAR", kScrollBarClass}, {L"COMBOBOX", kComboBoxClass},
    };
    for (const auto& [className, ordinal] : classes) {
        if (name == className)
            return ordinal;
    }
    return 0;
}

} // namespace

const ScriptParser::ControlKind* ScriptParser::FindControlKind(const Token& keyword)
{
    static const ControlKind kinds[] = {
        {"CONTROL", true, 0, 0, 0, 0},
        {"LTEXT", true, kStaticClass, SS_LEFT, SS_TYPEMASK, WS_GROUP},
        {"RTEXT", true, kStaticClass, SS_RIGHT, SS_TYPEMASK, WS_GROUP},
        {"CTEXT", true, kStaticClass, SS_CENTER, SS_TYPEMASK, WS_GROUP},
        {"PUSHBUTTON", true, kButtonClass, BS_PUSHBUTTON, BS_TYPEMASK, WS_TABSTOP},
        {"DEFPUSHBUTTON", true, kButtonClass, BS_DEFPUSHBUTTON, BS_TYPEMASK, WS_TABSTOP},
        {"GROUPBOX", true, kButtonClass, BS_GROUPBOX, BS_TYPEMASK, 0},
        {"CHECKBOX", true, kButtonClass, BS_CHECKBOX, BS_TYPEMASK, WS_TABSTOP},
        {"AUTOCHECKBOX", true, kButtonClass, BS_AUTOCHECKBOX, BS_TYPEMASK, WS_TABSTOP},
        {"RADIOBUTTON", true, kButtonClass, BS_RADIOBUTTON, BS_TYPEMASK, WS_TABSTOP},
        {"AUTORADIOBUTTON", true, kButtonClass, BS_AUTORADIOBUTTON, BS_TYPEMASK, WS_TABSTOP},
        {"EDITTEXT", false, kEditClass, ES_LEFT, kEditAlignMask, WS_BORDER | WS_TABSTOP},
        {"COMBOBOX", false, kComboBoxClass, CBS_SIMPLE, kComboTypeMask, WS_TABSTOP},
        {"SCROLLBAR", false, kScrollBarClass, SBS_HORZ, SBS_VERT, 0},
    };
    if (keyword.kind != TokenKind::Name)
        return nullptr;
    for (const ControlKind& kind : kinds) {
        if (keyword.IsKeyword(kind.keyword))
            return &kind;
    }
    return nullptr;
}

void ScriptParser::ParseDialog(const ResourceName& name, const Token& keyword)
{
    const std::string what = UpperCase(keyword.spelling);
    DialogTemplate dialog;
    dialog.extended = what == "DIALOGEX";
    Options options{language_};
    while (Peek() != nullptr && TakeOption(options)) {
    }
    ParseRect(keyword, what, dialog.x, dialog.y, dialog.cx, dialog.cy);
    if (dialog.extended && TakeComma())
        dialog.helpId = ParseDword(keyword, what + " help id");

    bool styled = false;
    for (;;) {
        const Token* t = Peek();
        if (t == nullptr)
            Fail(keyword, what + " without BEGIN");
        if (t->IsKeyword("BEGIN") || t->IsPunct("{"))
            break;
        if (TakeOption(options))
            continue;
        const Token& statement = Take(*t);
        if (statement.IsKeyword("STYLE")) {
            dialog.style = ParseStyle(statement, 0, 0);
            styled = true;
        } else if (statement.IsKeyword("EXSTYLE")) {
            if (const Token* equals = Peek(); equals != nullptr && equals->IsPunct("="))
                Take(*equals);
            dialog.exStyle = ParseStyle(statement, 0, 0);
        } else if (statement.IsKeyword("CAPTION")) {
            dialog.caption = ExpectQuoted(statement, "CAPTION", "a text");
        } else if (statement.IsKeyword("FONT")) {
            dialog.font = ParseDialogFont(statement, dialog.extended);
        } else if (FindControlKind(statement) != nullptr) {
            Fail(statement, "control " + Quote(statement) + " before the BEGIN of " + what);
        } else {
            Fail(statement, "unknown " + what + " statement " + Quote(statement));
        }
    }
    if (!styled)
        dialog.style = kDefaultDialogStyle;
    if (dialog.font)
        dialog.style |= DS_SETFONT;
    else if ((dialog.style & DS_SETFONT) != 0)
        Fail(keyword, what + " has DS_SETFONT in its style but no FONT statement");
    ExpectBegin(keyword);

    for (;;) {
        if (TakeEnd())
            break;
        const Token* t = Peek();
        if (t == nullptr)
            Fail(tokens_.back(), what + " without END");
        const ControlKind* kind = FindControlKind(*t);
        if (kind == nullptr)
            Fail(*t, "unknown control statement " + Quote(*t) + " in " + what);
        const Token& control = Take(*t);
        dialog.items.push_back(ParseControl(control, *kind, dialog.extended));
    }

    std::vector<uint8_t> data;
    try {
        data = DialogEncoder::Encode(dialog);
    } catch (const std::length_error& e) {
        Fail(keyword, e.what());
    }
    script_.AddResource(Resource{ResourceName::Id(kDialogType), name, options.language, std::move(data)},
                        keyword.file, keyword.line);
}

DialogFont ScriptParser::ParseDialogFont(const Token& keyword, bool extended)
{
    DialogFont font;
    font.pointSize = ParseWord(keyword, "FONT size");
    ExpectComma(keyword, "FONT size");
    font.face = ExpectQuoted(keyword, "FONT", "a face name");
    if (!TakeComma())
        return font;
    if (!extended)
        Fail(keyword, "FONT of a DIALOG takes a size and a face only (weight, italic and charset need DIALOGEX)");
    font.weight = ParseWord(keyword, "FONT weight");
    if (!TakeComma())
        return font;
    auto byte = [&](const char* what) { return static_cast<uint8_t>(ParseInRange(keyword, what, 0, 0xFF)); };
    font.italic = byte("FONT italic");
    if (TakeComma())
        font.charset = byte("FONT charset");
    return font;
}

DialogItem ScriptParser::ParseControl(const Token& keyword, const ControlKind& kind, bool extended)
{
    const std::string what = UpperCase(keyword.spelling);
    DialogItem item;
    if (kind.hasText) {
        item.text = ParseTextOrOrdinal(keyword, what + " text");
        ExpectComma(keyword, what + " text");
    }
    item.id = static_cast<uint32_t>(extended ? ParseInRange(keyword, what + " id", -0x80000000LL, 0xFFFFFFFFLL)
                                             : ParseInRange(keyword, what + " id", -0x8000, 0xFFFF));
    ExpectComma(keyword, what + " id");
    const bool generic = kind.classOrdinal == 0;
    if (generic) {
        item.windowClass = ParseControlClass(keyword);
        ExpectComma(keyword, what + " class");
        item.style = ParseStyle(keyword, kControlStyle, 0);
        ExpectComma(keyword, what + " style");
    } else {
        item.windowClass = TextOrOrdinal::Ordinal(kind.classOrdinal);
        item.style = kControlStyle | kind.type | kind.flags;
    }
    ParseRect(keyword, what, item.x, item.y, item.cx, item.cy);
    if (!generic && TakeComma())
        item.style = ParseStyle(keyword, item.style, kind.typeMask);
    if (TakeComma()) {
        item.exStyle = ParseStyle(keyword, 0, 0);
        if (extended && TakeComma())
            item.helpId = ParseDword(keyword, what + " help id");
    }
    if (const Token* extra = Peek(); extra != nullptr && extra->IsPunct(","))
        Fail(*extra, what + " has more values than it takes");
    return item;
}

uint32_t ScriptParser::ParseStyle(const Token& after, uint32_t implicit, uint32_t typeMask)
{
    uint32_t style = implicit;
    bool typeGiven = false;
    for (;;) {
        const Token* t = Peek();
        if (t == nullptr)
            Fail(after, "expected a style after " + Quote(after));
        const bool remove = t->IsKeyword("NOT");
        if (remove)
            Take(*t);
        if (Peek() == nullptr)
            Fail(after, "expected a style after NOT");
        const Token& at = *Peek();
        const int64_t value = ExpressionParser(tokens_, pos_, at, false).ParseOrOperand();
        if (value < -0x80000000LL || value > 0xFFFFFFFFLL)
            Fail(at, "style " + std::to_string(value) + " does not fit in 32 bits");
        const auto bits = static_cast<uint32_t>(value);
        if (remove) {
            style &= ~bits;
        } else {
            if (!typeGiven && (bits & typeMask) != 0) {
                style &= ~typeMask;
                typeGiven = true;
            }
            style |= bits;
        }
        const Token* bar = Peek();
        if (bar == nullptr || !bar->IsPunct("|"))
            return style;
        Take(*bar);
    }
}

TextOrOrdinal ScriptParser::ParseTextOrOrdinal(const Token& after, const std::string& what)
{
    const Token* t = Peek();
    if (t != nullptr && t->kind == TokenKind::String)
        return TextOrOrdinal::Text(Take(*t).text);
    return TextOrOrdinal::Ordinal(ParseWord(after, what));
}

TextOrOrdinal ScriptParser::ParseControlClass(const Token& after)
{
    const Token* t = Peek();
    if (t != nullptr && (t->kind == TokenKind::String || t->kind == TokenKind::Name)) {
        const Token& name = Take(*t);
        const std::wstring text =
            name.kind == TokenKind::String ? name.text : std::wstring(name.spelling.begin(), name.spelling.end());
        if (text.empty())
            Fail(name, "empty control class name");
        if (const uint16_t ordinal = PredefinedClass(text))
            return TextOrOrdinal::Ordinal(ordinal);
        return TextOrOrdinal::Text(text);
    }
    return TextOrOrdinal::Ordinal(ParseWord(after, "CONTROL class"));
}

void ScriptParser::ParseRect(const Token& after, const std::string& what, int16_t& x, int16_t& y, int16_t& cx,
                             int16_t& cy)
{
    int16_t* const fields[] = {&x, &y, &cx, &cy};
    static const char* const names[] = {" x", " y", " width", " height"};
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0)
            ExpectComma(after, what + names[i - 1]);
        *fields[i] = static_cast<int16_t>(ParseInRange(after, what + names[i], -0x8000, 0x7FFF));
    }
}

bool ScriptParser::TakeComma()
{
    const Token* t = Peek();
    if (t == nullptr || !t->IsPunct(","))
        return false;
    Take(*t);
    return true;
}

void ScriptParser::ExpectComma(const Token& after, const std::string& what)
{
    if (!TakeComma()) {
        const Token* t = Peek();
        Fail(t ? *t : after, "expected ',' after the " + what + (t ? ", found " + Quote(*t) : std::string()));
    }
}

} // namespace rc
