/*
 * Turns the texts of --channel, --preset and --set into input on the module's Settings dialog and
 * brings back what the dialog did not take. One table of fields serves both halves:
 * ParseSettingsAssignment checks names and fixed choices against it while no dialog is needed, and
 * Assign later looks up the same entries without checking them again. RunSettingsDialog puts its
 * responders in place and runs the menu command, and the filling in happens inside that call.
 * Failures travel out of the callback as optional texts and are thrown only afterwards. Numbers
 * and list texts can be judged only by the open dialog, so a bad one shows up late.
 */
#include "host/cli/SettingsOptions.h"

#include "host/cli/CliError.h"
#include "host/recording/RecordingError.h"
#include "platform/ctl/ComboBox.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/DialogSession.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace cli {

namespace {

// The menu's text and the command's text joined by '|', ampersand and dots included.
constexpr wchar_t kSettingsCommand[] = L"Cardivue|&Settings...";

// The Settings dialog's controls the options reach.
constexpr int kOk = 1;
constexpr int kChannel = 1001;
constexpr int kPreset = 1008;

enum class FieldKind {
    Number, // an edit: the value is typed as given
    Radio,  // radio buttons: the value names the one to click
    Check,  // a check box: on or off
    List,   // a drop-down list: the value is one of its texts
};

// The meaning of id depends on the field's kind: for a radio field it is the control to click, for
// a check field it is the wanted state, 1 for on and 0 for off.
struct Choice {
    const char* value;
    int id;
};

struct Field {
    const char* name;
    FieldKind kind;
    int id;                  // the edit, check box or list
    int clickFirst = 0;      // a radio button clicked before the edit is typed into (it enables the edit)
    std::vector<Choice> choices = {}; // the values of a radio or check field
};

const std::vector<Field>& Fields()
{
    // FindField hands out pointers into this table, so it has to live as long as the program and
    // stay unchanged. Buttons 1040 and 1041 appear twice on purpose: averaging-mode=block followed
    // by averaging-beats=20 clicks 1042, then 1040, and so ends up averaging by beats.
    static const std::vector<Field> fields = {
        {"qrs-width", FieldKind::Number, 1002},
        {"min-rr-interval", FieldKind::Number, 1003},
        {"pre-p-baseline", FieldKind::Number, 1004},
        {"max-pr", FieldKind::Number, 1005},
        {"max-rt", FieldKind::Number, 1007},
        {"st-height-offset", FieldKind::Number, 1039},
        {"averaging-beats", FieldKind::Number, 1023, 1040},
        {"averaging-time", FieldKind::Number, 1043, 1041},
        {"averaging-mode", FieldKind::Radio, 0, 0, {{"beats", 1040}, {"time", 1041}, {"block", 1042}}},
        {"alignment", FieldKind::List, 1033},
        {"rodent-t-wave", FieldKind::Check, 1010, 0, {{"on", 1}, {"off", 0}}},
        {"qtc-formula", FieldKind::List, 1046},
    };
    return fields;
}

// Null for an unknown name. Names must match exactly, case included, unlike the values.
const Field* FindField(const std::string& name)
{
    const auto& fields = Fields();
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return name == f.name; });
    return found != fields.end() ? &*found : nullptr;
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // lambda takes unsigned char because tolower is undefined for negative values, which bytes of
    // UTF-8 text can have as plain char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// Null also for every number and list field, since their choices are empty; a caller has to tell
// that case from a wrong value.
const Choice* FindChoice(const Field& field, const std::string& value)
{
    const auto found = std::find_if(field.choices.begin(), field.choices.end(),
                                    [&](const Choice& c) { return SameIgnoringCase(value, c.value); });
    return found != field.choices.end() ? &*found : nullptr;
}

// Two items on and off become "on", "off" with their quotes; no items become the bare word none.
std::string Quoted(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "\"" : ", \"") + item + "\"";
    return text.empty() ? "none" : text;
}

// The texts of a drop-down list of the dialog.
std::vector<std::string> ListItems(const platform::DialogSession& session, int id)
{
    std::vector<std::string> items;
    HWND list = GetDlgItem(session.Dialog(), id);
    // On failure the count is CB_ERR, which is -1, so the loop is skipped and the list counts as
    // empty.
    const auto count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = static_cast<int>(SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
        // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence one
        // character more: "Human" has length 5, needs a buffer of 6 and is cut back to 5 below. A
        // length of CB_ERR is taken as 0.
        std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(std::max(length, 0)));
        items.push_back(platform::WideToUtf8(text));
    }
    return items;
}

// Takes the newest refusal, so it has to be asked right after the session call that failed.
std::string LastRefusal(const platform::DialogSession& session)
{
    const auto& refusals = session.Refusals();
    return refusals.empty() ? std::string("the dialog refused") : platform::WideToUtf8(refusals.back());
}

// Chooses value in the list id (case ignored); else what the option names and the texts the list offers.
std::optional<std::string> ChooseItem(platform::DialogSession& session, int id, const std::string& what,
                                      const std::string& value)
{
    // The texts are read before choosing so that the message for a text the list lacks can name
    // those it has.
    const std::vector<std::string> items = ListItems(session, id);
    if (std::none_of(items.begin(), items.end(), [&](const std::string& item) { return SameIgnoringCase(item, value); }))
        return what + ": '" + hostrec::Echoed(value) + "' is not offered (offered: " + Quoted(items) + ")";
    if (!session.Choose(id, platform::Utf8ToWide(value)))
        return what + ": " + LastRefusal(session);
    return std::nullopt;
}

std::optional<std::string> Assign(platform::DialogSession& session, const SettingsAssignment& assignment)
{
    // The lookup relies on the assignment coming from ParseSettingsAssignment, which throws for
    // unknown names. The FindChoice calls below rely on it in the same way.
    const Field& field = *FindField(assignment.name);
    const std::string what = "--set " + assignment.name;
    switch (field.kind) {
    case FieldKind::Number: {
        if (field.clickFirst != 0 && !session.Click(field.clickFirst))
            return what + ": " + LastRefusal(session);
        const std::wstring typed = platform::Utf8ToWide(assignment.value);
        if (!session.Type(field.id, typed))
            return what + ": " + LastRefusal(session);
        // An edit may take the typing and still hold something else, so the text is read back and
        // has to match exactly.
        const std::wstring shown = session.Text(field.id);
        if (shown != typed)
            return what + ": the dialog took '" + platform::WideToUtf8(shown) + "' for '" +
                   hostrec::Echoed(assignment.value) + "'";
        return std::nullopt;
    }
    case FieldKind::Radio:
        if (!session.Click(FindChoice(field, assignment.value)->id))
            return what + ": " + LastRefusal(session);
        return std::nullopt;
    case FieldKind::Check:
        if (!session.Check(field.id, FindChoice(field, assignment.value)->id != 0))
            return what + ": " + LastRefusal(session);
        return std::nullopt;
    case FieldKind::List:
        return ChooseItem(session, field.id, what, assignment.value);
    }
    return std::nullopt;
}

// Fills in the dialog in the fixed order and presses OK; what went wrong, if anything.
std::optional<std::string> FillIn(platform::DialogSession& session, const SettingsRequest& request)
{
    if (request.channel && !session.Choose(kChannel, *request.channel))
        return "--channel: " + LastRefusal(session);
    // The preset comes before the single values, so whatever choosing it does to the fields, the
    // --set values are entered last.
    if (request.preset)
        if (auto failure = ChooseItem(session, kPreset, "--preset", *request.preset))
            return failure;
    for (const SettingsAssignment& assignment : request.assignments)
        if (auto failure = Assign(session, assignment))
            return failure;
    // Boxes shown while filling in, such as the preset question, must not pass for OK's refusal.
    // With one box before the click, only a count of 2 or more afterwards means that OK
    // complained.
    const size_t boxes = session.MessageBoxes().size();
    if (!session.Click(kOk))
        return "the Settings dialog: " + LastRefusal(session);
    if (!session.Running())
        return std::nullopt;
    // OK refused the values: the dialog said why in a message box, and put the focus on the field it
    // refused. The message names the option that filled that field in, before the dialog's text.
    if (session.MessageBoxes().size() > boxes) {
        const std::string told = platform::WideToUtf8(session.MessageBoxes().back().text);
        const int focus = session.Focus();
        // Searched from the back because the last value given for a field is the one the dialog
        // holds: after max-pr=50 and max-pr=900, focus on 1005 names 900. The test for 0 keeps a
        // missing focus from matching averaging-mode, whose id is 0.
        for (auto it = request.assignments.rbegin(); it != request.assignments.rend(); ++it)
            if (focus != 0 && FindField(it->name)->id == focus)
                return "--set " + it->name + "=" + hostrec::Echoed(it->value) + ": the Settings dialog refused it: " +
                       told;
        // No option filled in the focused field, so the message lists each --set and the preset as
        // possible causes.
        std::string given;
        for (const SettingsAssignment& assignment : request.assignments)
            given += (given.empty() ? "" : ", ") + ("--set " + assignment.name + "=" + hostrec::Echoed(assignment.value));
        if (request.preset)
            given += (given.empty() ? "" : ", ") + ("--preset " + hostrec::Echoed(*request.preset));
        return "the Settings dialog refused the values" + (given.empty() ? "" : " (" + given + ")") + ": " + told;
    }
    return std::string("the Settings dialog did not close on OK");
}

} // namespace

SettingsAssignment ParseSettingsAssignment(const std::string& text)
{
    // Splits at the first '=', so a value may contain further ones: a=b=c gives the name a and the
    // value b=c.
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw UsageError("--set: '" + hostrec::Echoed(text) + "' is not NAME=VALUE");
    SettingsAssignment assignment{text.substr(0, equals), text.substr(equals + 1)};
    const Field* field = FindField(assignment.name);
    if (field == nullptr) {
        std::vector<std::string> names;
        for (const Field& f : Fields())
            names.emplace_back(f.name);
        throw UsageError("--set: unknown field '" + hostrec::Echoed(assignment.name) + "' (fields: " + Quoted(names) +
                         ")");
    }
    // Number and list fields have no choices and pass here with any value, even an empty one; the
    // dialog judges them later.
    if (!field->choices.empty() && FindChoice(*field, assignment.value) == nullptr) {
        std::vector<std::string> values;
        for (const Choice& c : field->choices)
            values.emplace_back(c.value);
        throw UsageError("--set " + assignment.name + ": '" + hostrec::Echoed(assignment.value) +
                         "' is not offered (offered: " + Quoted(values) + ")");
    }
    return assignment;
}

void RunSettingsDialog(HostDocument& documents, ICustomDocument2* ecg, const SettingsRequest& request)
{
    bool ran = false;
    // Set inside the callback but thrown only after the menu command has returned, so no exception
    // passes through the dialog's own code. This needs RunMenuCommand to return only once the
    // dialog is done.
    std::optional<std::string> failure;
    {
        // The dialog's boxes are answered by their default buttons (OK to the preset question) and told, if
        // at all, as the refusal.
        platform::ScopedMessageBoxResponder boxes(
            [](const platform::MessageBoxRequest& box) { return platform::DefaultMessageBoxAnswer(box.flags); });
        platform::ScopedDialogResponder responder(platform::DialogResponder([&](platform::DialogSession& session) {
            if (ran)
                return; // a dialog opened from the Settings dialog is cancelled
            // Set before filling in, since a click there may open another dialog and call this
            // responder again.
            ran = true;
            failure = FillIn(session, request);
        }));
        documents.RunMenuCommand(ecg, kSettingsCommand);
    }
    // A dialog that never opened is a failure of the run, while a refused value is the user's
    // input and therefore a UsageError.
    if (!ran)
        throw CliError("the Settings dialog did not open");
    if (failure)
        throw UsageError(*failure);
}

const char* SettingsUsage()
{
    // This text is kept by hand: a field added to or renamed in Fields() has to be changed here
    // too.
    return "  --preset NAME     the detection preset chosen in the module's Settings dialog (case\n"
           "                    ignored): \"Dog (large)\", \"Dog (small)\", \"Guinea pig\", \"Human\",\n"
           "                    \"Mouse\", \"Pig\", \"Rabbit\", \"Rat\"\n"
           "  --set NAME=VALUE  a value of the Settings dialog, typed as given (decimal point '.');\n"
           "                    may be repeated, a later one of a field wins. NAME is one of\n"
           "                      qrs-width, min-rr-interval, pre-p-baseline, max-pr, max-rt,\n"
           "                      st-height-offset   (ms)\n"
           "                      averaging-beats    (beats; chooses averaging by beats)\n"
           "                      averaging-time     (s; chooses averaging by time)\n"
           "                      averaging-mode     beats, time or block\n"
           "                      alignment          a text of the Alignment list (\"QRS maximum\", ...)\n"
           "                      rodent-t-wave      on or off\n"
           "                      qtc-formula        a text of the QTc list (\"Bazett\", ...)\n"
           "                    With --channel, --preset or --set the Settings dialog is filled in, in\n"
           "                    this order whatever the order given: the channel, the preset, each\n"
           "                    --set; its OK runs the analysis. A value it refuses ends the run (exit 2).\n";
}

} // namespace cli
