/*
 * Builds dialogs from binary templates and supplies their default behaviour. ReadTemplate parses
 * the bytes, CreateDialogFromTemplate creates a hidden window, sizes it, adds the controls, sends
 * WM_INITDIALOG and only then shows it. A DialogState travels to the new window through the
 * Pending slot and belongs to the window once DefDlgProcW has taken it at WM_NCCREATE. From then
 * on each message goes to the dialog procedure first and to DefaultAnswer if that leaves it alone.
 * Application code runs at many of these steps and may destroy the dialog, so the handle is
 * checked again before the state is used.
 */
#include "platform/win32/Dialog.h"

#include "platform/gdi/Dc.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Text.h"
#include "platform/win32/DialogInternal.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Resources.h"
#include "platform/win32/System.h"
#include "platform/win32/WindowPos.h"

#include <algorithm>
#include <optional>
#include <string>

using namespace platform::detail;

namespace {

// A text field of a template, or the 16-bit ordinal written in its place.
struct TextOrOrdinal {
    // Decides which of the other two fields counts: id when true, text when false.
    bool ordinal = false;
    WORD id = 0;
    std::wstring text;
};

struct TemplateItem {
    DWORD exStyle = 0;
    DWORD style = 0;
    // Position and size are in dialog units; MapX and MapY turn them into pixels.
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    TextOrOrdinal windowClass;
    TextOrOrdinal text;
    // Points into the template's own bytes, so these must stay in place until the control has been
    // created. Null when the item has no creation data.
    const BYTE* creationData = nullptr;
};

struct TemplateFont {
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    // Weight, italic and charset keep these defaults for a template in the older format, which
    // stores only size and face.
    BYTE charset = DEFAULT_CHARSET;
    std::wstring face;
};

struct Template {
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    std::optional<TemplateFont> font;
    std::vector<TemplateItem> items;
    std::size_t length = 0; // bytes up to the end of the last item
};

// Reads little-endian fields within the template's bytes; every read past the end marks it failed.
class TemplateReader {
public:
    TemplateReader(const BYTE* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    bool Ok() const { return ok_; }
    std::size_t Position() const { return pos_; }
    const BYTE* Here() const { return bytes_ + pos_; }
    bool Take(std::size_t count)
    {
        // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + count could
        // with a very large size. A failure is permanent, which lets ReadTemplate read many fields
        // and check Ok() afterwards.
        if (!ok_ || size_ - pos_ < count)
            return ok_ = false;
        pos_ += count;
        return true;
    }
    WORD Word()
    {
        // The position is kept before Take advances it, and the bytes are read only if Take
        // succeeds. Bytes 34 12 (hex) give 0x1234.
        const std::size_t at = pos_;
        return Take(2) ? static_cast<WORD>(bytes_[at] | (bytes_[at + 1] << 8)) : 0;
    }
    DWORD Dword()
    {
        // The low half is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte()
    {
        const std::size_t at = pos_;
        return Take(1) ? bytes_[at] : 0;
    }
    std::wstring Text()
    {
        std::wstring text;
        // A failed read also gives 0, so text without a terminator ends at the end of the bytes.
        for (WORD c = Word(); ok_ && c != 0; c = Word())
            text.push_back(static_cast<wchar_t>(c));
        return text;
    }
    TextOrOrdinal TextOrId()
    {
        const std::size_t at = pos_;
        const WORD first = Word();
        // 0xFFFF announces an ordinal in the next word. Any other value is already the first
        // character of the text, or its terminator, so the reader steps back and reads it again as
        // text.
        if (first == 0xFFFF)
            return TextOrOrdinal{true, Word(), {}};
        pos_ = at;
        return TextOrOrdinal{false, 0, Text()};
    }
    // Items start on 32-bit boundaries of the template.
    void Align() { Take((4 - pos_ % 4) % 4); }

private:
    const BYTE* bytes_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

std::optional<Template> ReadTemplate(const BYTE* bytes, std::size_t size)
{
    TemplateReader r(bytes, size);
    Template t;
    // An extended template starts with the words 1 and 0xFFFF. The older format has its style in
    // these four bytes.
    const bool extended = size >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
    if (extended) {
        r.Dword(); // version and signature
        r.Dword(); // help id
        t.exStyle = r.Dword();
        t.style = r.Dword();
    } else {
        // The older format stores the style before the extended style, the extended format the
        // other way round; items follow the same rule.
        t.style = r.Dword();
        t.exStyle = r.Dword();
    }
    const WORD count = r.Word();
    t.x = r.Short();
    t.y = r.Short();
    t.cx = r.Short();
    t.cy = r.Short();
    r.TextOrId(); // menu: dialogs here have none
    r.TextOrId(); // class: always the dialog class
    t.caption = r.Text();
    // The font fields are present only with this style bit. Reading them without it would consume
    // the start of the first item.
    if ((t.style & DS_SETFONT) != 0) {
        TemplateFont f;
        f.pointSize = r.Word();
        if (extended) {
            f.weight = r.Word();
            f.italic = r.Byte();
            f.charset = r.Byte();
        }
        f.face = r.Text();
        t.font = f;
    }
    // Stopping at the first failed read keeps a large item count from adding empty items after the
    // bytes run out.
    for (WORD i = 0; i < count && r.Ok(); ++i) {
        // An item that would begin at byte 30 begins at 32, after two bytes of padding.
        r.Align();
        TemplateItem item;
        if (extended) {
            r.Dword(); // help id
            item.exStyle = r.Dword();
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        // Control ids take 32 bits in an extended template and 16 in the older format.
        item.id = extended ? r.Dword() : r.Word();
        item.windowClass = r.TextOrId();
        item.text = r.TextOrId();
        const WORD extra = r.Word();
        // The address is taken before Take skips the data. A length that runs past the end marks
        // the reader failed, so the pointer is never handed out.
        if (extra != 0)
            item.creationData = r.Here();
        r.Take(extra);
        t.items.push_back(std::move(item));
    }
    // A truncated template is refused as a whole; no partial dialog is built from it.
    if (!r.Ok())
        return std::nullopt;
    t.length = r.Position();
    return t;
}

const wchar_t* ClassOfOrdinal(WORD ordinal)
{
    switch (ordinal) {
    case 0x0080: return L"Button";
    case 0x0081: return L"Edit";
    case 0x0082: return L"Static";
    case 0x0083: return L"ListBox";
    case 0x0084: return L"ScrollBar";
    case 0x0085: return L"ComboBox";
    default: return nullptr;
    }
}

// The average width of "A".."Z", "a".."z" (rounded) and the height of a font, in pixels.
SIZE BaseUnitsOf(HFONT font)
{
    // The 52 letters are averaged with rounding: an extent of 338 gives 338 / 26 = 13, then (13 +
    // 1) / 2 = 7 for a true average of 6.5.
    static const wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    GetTextExtentPoint32W(dc, kLetters, 52, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{(extent.cx / 26 + 1) / 2, metrics.tmHeight};
}

HFONT CreateTemplateFont(const TemplateFont& f)
{
    LOGFONTW lf{};
    HDC dc = GetDC(nullptr);
    // A negative height asks for the character height without internal leading. 8 points at 96
    // dots per inch become MulDiv(8, 96, 72) = 11, so lfHeight is -11.
    lf.lfHeight = -MulDiv(f.pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic != 0 ? 1 : 0;
    lf.lfCharSet = f.charset;
    // A long face name is cut so that the last element stays the zero that lf was initialised
    // with.
    const std::size_t n = std::min<std::size_t>(f.face.size(), LF_FACESIZE - 1);
    std::copy_n(f.face.begin(), n, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// What the dialog being created hands its first message.
struct PendingDialog {
    DLGPROC proc = nullptr;
    DialogState* state = nullptr;
};
// A single slot that CreateDialogFromTemplate fills just before CreateWindowExW and DefDlgProcW
// empties at WM_NCCREATE. While filled, it owns the state through a raw pointer.
PendingDialog& Pending()
{
    static PendingDialog pending;
    return pending;
}

void RegisterDialogClass()
{
    // The static initialiser makes the registration run once, however many dialogs are created.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_DBLCLKS | CS_SAVEBITS;
        wc.lpfnWndProc = &DefDlgProcW;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // The class background is given as a system colour index plus one, the form
        // EraseBackground recognises.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        wc.lpszClassName = WC_DIALOG;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height.
// With baseX 7, 50 units are 350 / 4 = 87.5, which MulDiv rounds to 88.
int MapX(const DialogState& s, int units) { return MulDiv(units, s.baseX, 4); }
int MapY(const DialogState& s, int units) { return MulDiv(units, s.baseY, 8); }

bool IsInside(HWND dialog, HWND window) { return window != nullptr && IsChild(dialog, window); }

bool CreateControls(HWND dialog, const Template& t, const DialogState& s, HINSTANCE instance)
{
    for (const TemplateItem& item : t.items) {
        std::wstring className;
        if (item.windowClass.ordinal) {
            const wchar_t* name = ClassOfOrdinal(item.windowClass.id);
            // An ordinal without a known class becomes a name such as "#134", so creation succeeds
            // only if a class of that name is registered.
            className = name != nullptr ? name : L"#" + std::to_wstring(item.windowClass.id);
        } else {
            className = item.windowClass.text;
        }
        // An ordinal text reaches the control as it stands in the template: 0xFFFF and the id.
        const wchar_t ordinalText[] = {static_cast<wchar_t>(0xFFFF), static_cast<wchar_t>(item.text.id), 0};
        const wchar_t* text = item.text.ordinal ? ordinalText : item.text.text.c_str();
        HWND control = CreateWindowExW(item.exStyle | WS_EX_NOPARENTNOTIFY, className.c_str(), text,
                                       item.style | WS_CHILD, MapX(s, item.x), MapY(s, item.y), MapX(s, item.cx),
                                       MapY(s, item.cy), dialog,
                                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                       const_cast<BYTE*>(item.creationData));
        // Creating a control can run code that destroys the dialog, and s with it, so this check
        // comes before s is used again.
        if (!IsWindow(dialog))
            return false;
        if (control == nullptr) {
            // With DS_NOFAILCREATE a control that cannot be created is left out; otherwise the
            // whole dialog fails.
            if ((t.style & DS_NOFAILCREATE) != 0)
                continue;
            return false;
        }
        if (t.font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
    }
    return true;
}

// Where the dialog's window goes and how big it is: the template's client area in pixels, the frame
// around it, placed relative to the owner's client area (the parent's for a child dialog).
RECT PlaceDialog(HWND dialog, HWND parent, const Template& t, const DialogState& s)
{
    RECT window{};
    RECT client{};
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &client);
    // The client rectangle starts at 0, so its right and bottom are its size and the difference is
    // the frame. A window 200 wide with a client width of 194 has a frame of 6, and a template
    // width of 300 pixels then needs a window of 306.
    const int frameX = (window.right - window.left) - client.right;
    const int frameY = (window.bottom - window.top) - client.bottom;
    POINT origin{MapX(s, t.x), MapY(s, t.y)};
    // A child dialog's position is already relative to its parent, and DS_ABSALIGN makes it
    // relative to the screen, so neither is converted.
    if (parent != nullptr && (t.style & WS_CHILD) == 0 && (t.style & DS_ABSALIGN) == 0)
        ClientToScreen(parent, &origin);
    const int width = MapX(s, t.cx) + frameX;
    const int height = MapY(s, t.cy) + frameY;
    if ((t.style & DS_CENTER) != 0 && (t.style & WS_CHILD) == 0) {
        origin.x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        origin.y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    return RECT{origin.x, origin.y, origin.x + width, origin.y + height};
}

void InitialiseDialog(HWND dialog, DialogState& s, LPARAM param, bool hasProc)
{
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    // While this is set, the WM_ACTIVATE answer does not move the focus, which leaves the choice
    // to the dialog procedure and the code below.
    s.initialising = true;
    const LRESULT setFocus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may have destroyed the dialog during WM_INITDIALOG, in which case s is gone.
    if (DialogOf(dialog) == nullptr)
        return;
    // A non-zero answer asks for the default focus. The first tab stop is looked up again because
    // the procedure may have disabled or hidden the earlier one.
    if ((setFocus != 0 || !hasProc) && first != nullptr && !s.ended)
        SetDialogFocus(dialog, GetNextDlgTabItem(dialog, nullptr, FALSE));
    // Also records a focus that the procedure set by itself.
    if (IsInside(dialog, GetFocus()))
        s.focus = GetFocus();
    s.initialising = false;
}

// The dialog's answer to a message its procedure left alone.
LRESULT DefaultAnswer(HWND dialog, DialogState* s, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window without dialog state is treated as an ordinary window.
    if (s == nullptr)
        return DefWindowProcW(dialog, message, wParam, lParam);
    switch (message) {
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing is turned into a click on Cancel, so the procedure has one path for both. A
        // disabled Cancel button blocks it; a missing one does not, and the command then carries a
        // null control.
        if (cancel == nullptr || IsWindowEnabled(cancel))
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, kBnClicked), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        // A non-zero low word of lParam means wParam is the control's handle. Otherwise wParam is
        // a direction: non-zero for the previous tab stop, zero for the next.
        if (LOWORD(lParam) != 0)
            target = reinterpret_cast<HWND>(wParam);
        else
            target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
        if (IsInside(dialog, target))
            SetDialogFocus(dialog, target);
        return 0;
    }
    case DM_GETDEFID: {
        // An id set through DM_SETDEFID wins; failing that, the first control that reports itself
        // as the default button is used. The answer 0 lacks DC_HASDEFID, so callers can tell that
        // there is none.
        if (s->defId != 0)
            return MAKELRESULT(s->defId, DC_HASDEFID);
        for (HWND control : DialogControls(dialog))
            if ((SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
                return MAKELRESULT(GetDlgCtrlID(control), DC_HASDEFID);
        return 0;
    }
    case DM_SETDEFID: {
        // The old default button loses its look before defId is overwritten, since its id is known
        // only until then.
        if (HWND old = s->defId != 0 ? GetDlgItem(dialog, s->defId) : nullptr)
            SendMessageW(old, kBmSetStyle, BS_PUSHBUTTON, TRUE);
        s->defId = static_cast<WORD>(wParam);
        // Only a push button that is not yet drawn as default is restyled, so other kinds of
        // control keep their style.
        if (HWND now = GetDlgItem(dialog, s->defId);
            now != nullptr && (SendMessageW(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0)
            SendMessageW(now, kBmSetStyle, BS_DEFPUSHBUTTON, TRUE);
        return TRUE;
    }
    case WM_SETFOCUS: {
        // The focus returns to the remembered control while it is still inside the dialog and
        // enabled, and otherwise goes to the first tab stop.
        HWND target = IsInside(dialog, s->focus) && IsWindowEnabled(s->focus) ? s->focus
                                                                              : GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (target != nullptr)
            SetDialogFocus(dialog, target);
        return 0;
    }
    case WM_ACTIVATE:
        // Deactivation remembers the focused control. Activation sends WM_SETFOCUS to bring it
        // back, unless the focus is already inside the dialog.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (IsInside(dialog, GetFocus()))
                s->focus = GetFocus();
        } else if (!s->initialising && !IsInside(dialog, GetFocus())) {
            SendMessageW(dialog, WM_SETFOCUS, 0, 0);
        }
        return 0;
    case WM_NCDESTROY:
        if (s->ownsFont)
            DeleteObject(s->font);
        s->font = nullptr;
        return DefWindowProcW(dialog, message, wParam, lParam);
    default: return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// Messages whose answer is the dialog procedure's own return value instead of DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    // For these messages the return value itself carries the answer, a focus choice or a brush, so
    // it must not be read as a mere "handled" flag.
    return message == WM_INITDIALOG || (message >= WM_CTLCOLOREDIT && message <= WM_CTLCOLORSTATIC);
}

} // namespace

namespace platform::detail {

DialogState* DialogOf(HWND window) { return StateOf<DialogState>(window); }

std::vector<HWND> DialogControls(HWND dialog)
{
    const Window* w = LookupWindow(dialog);
    if (w == nullptr)
        return {};
    // Returns a copy, in the reverse of the stored child order, so the caller can send messages
    // while walking it even if the children change.
    return std::vector<HWND>(w->children.rbegin(), w->children.rend());
}

void SetDialogFocus(HWND dialog, HWND control)
{
    const LRESULT code = SendMessageW(control, WM_GETDLGCODE, 0, 0);
    DialogState* s = DialogOf(dialog);
    // A focused push button is the default one while it has the focus; elsewhere the dialog's own is.
    if (s != nullptr) {
        // Sent as a message so that the dialog procedure can supply a default id of its own.
        const LRESULT defId = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        HWND defButton = HIWORD(defId) == DC_HASDEFID ? GetDlgItem(dialog, LOWORD(defId)) : nullptr;
        const bool pushButton = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
        HWND old = GetFocus();
        // Suppose defId names OK. Moving the focus to Help takes the default look from OK and
        // gives it to Help; moving on to an edit field takes it from Help here and gives it back
        // to OK below. Thus one button at a time shows as default.
        if (IsInside(dialog, old) && old != defButton && old != control &&
            (SendMessageW(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
            SendMessageW(old, kBmSetStyle, BS_PUSHBUTTON, TRUE);
        if (pushButton && control != defButton) {
            if (defButton != nullptr)
                SendMessageW(defButton, kBmSetStyle, BS_PUSHBUTTON, TRUE);
            SendMessageW(control, kBmSetStyle, BS_DEFPUSHBUTTON, TRUE);
        } else if (!pushButton && defButton != nullptr &&
                   (SendMessageW(defButton, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0) {
            SendMessageW(defButton, kBmSetStyle, BS_DEFPUSHBUTTON, TRUE);
        }
    }
    SetFocus(control);
    // Controls that accept a selection, such as edit fields, get all their text selected on entry.
    if ((code & DLGC_HASSETSEL) != 0)
        SendMessageW(control, kEmSetSel, 0, -1);
    // The focus handlers may have sent the focus elsewhere, so the control is remembered only if
    // it really has it.
    if (s != nullptr && GetFocus() == control)
        s->focus = control;
}

std::wstring WindowTextOf(HWND window)
{
    // One extra character leaves room for the terminator; the text is then cut to the number of
    // characters actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void SendDialogCommand(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, kBnClicked), reinterpret_cast<LPARAM>(control));
}

HWND CreateDialogFromTemplate(HINSTANCE instance, const BYTE* bytes, std::size_t size, HWND parent, DLGPROC proc,
                              LPARAM param, bool modal)
{
    const std::optional<Template> t = bytes != nullptr ? ReadTemplate(bytes, size) : std::nullopt;
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RegisterDialogClass();
    auto state = std::make_unique<DialogState>();
    state->modal = modal;
    if (t->font) {
        state->font = CreateTemplateFont(*t->font);
        state->ownsFont = true;
    } else {
        state->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    const SIZE base = BaseUnitsOf(state->font);
    state->baseX = base.cx;
    state->baseY = base.cy;
    DWORD exStyle = t->exStyle;
    if ((t->style & DS_MODALFRAME) != 0)
        exStyle |= WS_EX_DLGMODALFRAME;
    // The window is created hidden even if the template says visible, so that it appears only when
    // its controls are in place and initialised.
    DWORD style = t->style & ~WS_VISIBLE;
    if ((style & WS_CHILD) == 0)
        style |= WS_CLIPSIBLINGS;

    // This plain pointer stays usable after release() because the window takes over the same
    // object.
    DialogState* s = state.get();
    Pending() = PendingDialog{proc, state.release()};
    HWND dialog = CreateWindowExW(exStyle, WC_DIALOG, t->caption.c_str(), style, 0, 0, MapX(*s, t->cx),
                                  MapY(*s, t->cy), parent, nullptr, instance, nullptr);
    // A slot that is still filled means ownership never passed to the window, so the state and its
    // font are freed here.
    if (Pending().state != nullptr) { // the window never got its first message
        if (Pending().state->ownsFont)
            DeleteObject(Pending().state->font);
        delete Pending().state;
        Pending() = PendingDialog{};
        return nullptr;
    }
    // Here the window had already taken the state, so freeing it again would delete it twice.
    if (dialog == nullptr)
        return nullptr;
    // The window was first created with the client size as its outer size. Now that the frame can
    // be measured, it gets its real place and size.
    const RECT place = PlaceDialog(dialog, parent, *t, *s);
    SetWindowPos(dialog, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (t->font)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    if (!IsWindow(dialog))
        return nullptr;
    if (!CreateControls(dialog, *t, *s, instance)) {
        // The error is saved first because DestroyWindow may overwrite it.
        const DWORD error = GetLastError();
        DestroyWindow(dialog);
        SetLastError(error != 0 ? error : ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    InitialiseDialog(dialog, *s, param, proc != nullptr);
    if (!IsWindow(dialog))
        return nullptr;
    // A procedure that ended the dialog during WM_INITDIALOG prevents it from being shown at all.
    if ((t->style & WS_VISIBLE) != 0 && !s->ended)
        ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

bool FindDialogTemplate(HINSTANCE instance, LPCWSTR name, const BYTE*& bytes, std::size_t& size)
{
    HRSRC resource = FindResourceW(instance, name, RT_DIALOG);
    if (resource == nullptr)
        return false;
    bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    size = SizeofResource(instance, resource);
    return bytes != nullptr;
}

} // namespace platform::detail

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent, DLGPROC proc,
                                       LPARAM param)
{
    // A template in memory comes without a length, so reading is bounded only by the template's
    // own counts and terminators.
    return CreateDialogFromTemplate(instance, reinterpret_cast<const BYTE*>(dialogTemplate), kUnboundedTemplate,
                                    parent, proc, param, false);
}

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc, LPARAM param)
{
    const BYTE* bytes = nullptr;
    std::size_t size = 0;
    if (!FindDialogTemplate(instance, templateName, bytes, size))
        return nullptr;
    return CreateDialogFromTemplate(instance, bytes, size, parent, proc, param, false);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    DialogState* s = DialogOf(dialog);
    if (s == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Only records the result and hides a modal dialog; the window is not destroyed here, so the
    // procedure can finish its message.
    s->ended = true;
    s->result = result;
    if (s->modal)
        ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = LookupWindow(dialog);
    if (w == nullptr)
        return 0;
    // The first message moves the pending state into the window. The slot is emptied before the
    // procedure is called, so a dialog created from inside that call can use it.
    if (message == WM_NCCREATE && Pending().state != nullptr && !w->dialog) {
        w->control.reset(Pending().state);
        w->dialog = true;
        w->dialogValues[DWLP_DLGPROC / 8] = reinterpret_cast<LONG_PTR>(Pending().proc);
        Pending() = PendingDialog{};
    }
    DispatchScope scope;
    // Looked up for every message, so a procedure stored in this slot later takes effect from the
    // next message. The DWLP_ values are byte offsets, hence the division by 8.
    const auto proc = w->dialog ? reinterpret_cast<DLGPROC>(w->dialogValues[DWLP_DLGPROC / 8]) : nullptr;
    if (proc != nullptr) {
        // Cleared first so that an answer left by an earlier message is not returned for this one.
        w->dialogValues[DWLP_MSGRESULT / 8] = 0;
        const INT_PTR handled = proc(dialog, message, wParam, lParam);
        // The procedure may have destroyed the window, after which no default handling should run.
        if (w->dead)
            return 0;
        if (AnswersDirectly(message))
            return handled;
        if (handled != 0)
            return w->dialogValues[DWLP_MSGRESULT / 8];
    } else if (message == WM_INITDIALOG) {
        // Without a procedure this answer requests the default focus.
        return TRUE;
    }
    return DefaultAnswer(dialog, DialogOf(dialog), message, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    const Window* w = WindowOrFail(dialog);
    if (w == nullptr)
        return nullptr;
    // With duplicate ids the first match in the child list wins. Only direct children are
    // searched.
    for (HWND child : w->children)
        if (const Window* c = LookupWindow(child); c != nullptr && static_cast<int>(c->id) == id)
            return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SendMessageW(control, message, wParam, lParam) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control != nullptr ? SetWindowTextW(control, text) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) {
        // Without the control the caller still gets an empty string instead of an untouched
        // buffer.
        if (buffer != nullptr && maxCount > 0)
            buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, buffer, maxCount));
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr)
        return FALSE;
    SendMessageW(control, kBmSetCheck, check, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id)
{
    // A missing control reads as 0, the same as unchecked.
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, kBmGetCheck, 0, 0));
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect)
{
    const DialogState* s = DialogOf(dialog);
    if (s == nullptr || rect == nullptr) {
        SetLastError(s == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Each edge is mapped by itself. With base units 7 by 13, left 4 and right 54 become 7 and 95,
    // and top 8 and bottom 20 become 13 and 33.
    rect->left = MapX(*s, rect->left);
    rect->right = MapX(*s, rect->right);
    rect->top = MapY(*s, rect->top);
    rect->bottom = MapY(*s, rect->bottom);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits()
{
    const SIZE base = BaseUnitsOf(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // The width is in the low word and the height in the high word, measured for the system font
    // rather than a particular dialog's font.
    return static_cast<LONG>(MAKELONG(base.cx, base.cy));
}

namespace platform {

std::size_t DialogTemplateLength(const DLGTEMPLATE* dialogTemplate)
{
    if (dialogTemplate == nullptr)
        return 0;
    const std::optional<Template> t = ReadTemplate(reinterpret_cast<const BYTE*>(dialogTemplate), kUnboundedTemplate);
    // The length runs to the end of the last item's creation data, without padding after it; 0
    // means null or unreadable.
    return t ? t->length : 0;
}

} // namespace platform
