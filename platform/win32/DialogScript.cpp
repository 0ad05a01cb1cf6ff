// Dialog scripts: one session action per line, for the host's command line and its settings.
#include "platform/win32/DialogSession.h"

#include "platform/win32/VirtualKeys.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <optional>

namespace platform {

namespace {

using Step = DialogScriptStep;

// Lower and upper case compare equal once both have passed through here; the table lookups in
// ParseKey depend on it, as their names are all upper case.
std::wstring Upper(std::wstring_view text)
{
    std::wstring upper(text);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}

// Reads a whole decimal number with an optional leading minus. The ten-character cap keeps the sum
// far inside long long: the largest input is 9999999999. value is written only on success, so a
// caller's variable keeps its old content after a false.
bool ParseNumber(std::wstring_view text, long long& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    std::size_t i = text[0] == L'-' ? 1 : 0;
    // A lone "-" has no digits and is no number.
    if (i == text.size())
        return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        v = v * 10 + (text[i] - L'0');
    }
    value = text[0] == L'-' ? -v : v;
    return true;
}

// The word up to the first space, and the rest after that one space.
std::pair<std::wstring_view, std::wstring_view> SplitWord(std::wstring_view text)
{
    const std::size_t space = text.find(L' ');
    if (space == std::wstring_view::npos)
        return {text, {}};
    return {text.substr(0, space), text.substr(space + 1)};
}

// Peels modifiers off the front until no further "+" has something after it, then reads what is
// left as the key. "ctrl+shift+a" becomes "CTRL+SHIFT+A", gives kControl | kShift = 3 and leaves
// "A". On false, modifiers may already hold the part read so far, so the outputs count only after
// true.
bool ParseKey(std::wstring_view name, UINT& key, unsigned& modifiers)
{
    static const std::map<std::wstring, UINT> kKeys = {
        {L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN}, {L"ESCAPE", VK_ESCAPE}, {L"ESC", VK_ESCAPE},
        {L"TAB", VK_TAB},       {L"SPACE", VK_SPACE},  {L"BACK", VK_BACK},     {L"DELETE", VK_DELETE},
        {L"HOME", VK_HOME},     {L"END", VK_END},      {L"LEFT", VK_LEFT},     {L"RIGHT", VK_RIGHT},
        {L"UP", VK_UP},         {L"DOWN", VK_DOWN},
    };
    static const std::map<std::wstring, unsigned> kModifiers = {
        {L"SHIFT", kShift}, {L"CTRL", kControl}, {L"CONTROL", kControl}, {L"ALT", kAlt}};
    std::wstring rest = Upper(name);
    modifiers = kNoModifiers;
    // A "+" at the very end does not split: "CTRL+" stays whole, matches no key name and is
    // refused below.
    for (std::size_t plus = rest.find(L'+'); plus != std::wstring::npos && plus + 1 < rest.size();
         plus = rest.find(L'+')) {
        const auto it = kModifiers.find(rest.substr(0, plus));
        if (it == kModifiers.end())
            return false;
        modifiers |= it->second;
        rest = rest.substr(plus + 1);
    }
    // Virtual-key codes of letters and digits equal their upper-case characters, so the character
    // itself serves as the code.
    if (rest.size() == 1 && ((rest[0] >= L'A' && rest[0] <= L'Z') || (rest[0] >= L'0' && rest[0] <= L'9'))) {
        key = rest[0];
        return true;
    }
    // The length test leaves a plain "F" to the letter case above. "F5" gives n = 5 and VK_F1 + 4;
    // "F13" is out of range, falls through to the table and is refused there.
    if (rest.size() >= 2 && rest[0] == L'F') {
        long long n = 0;
        if (ParseNumber(std::wstring_view(rest).substr(1), n) && n >= 1 && n <= 12) {
            key = VK_F1 + static_cast<UINT>(n - 1);
            return true;
        }
    }
    const auto it = kKeys.find(rest);
    if (it == kKeys.end())
        return false;
    key = it->second;
    return true;
}

// One line into a step; the reason when it is no action.
std::optional<std::wstring> ParseLine(std::wstring_view line, Step& step)
{
    // The word and the rest are views into line, so nothing is copied until a step stores its
    // text. For "check 12 on" the word is "check" and the rest "12 on", which is split again below
    // into "12" and "on".
    const auto [word, rest] = SplitWord(line);
    // The keys are views of string literals, which live as long as the program, so the static map
    // may hold them. The lookup is case-sensitive: "Click" is an unknown action.
    static const std::map<std::wstring_view, Step::Kind> kKinds = {
        {L"click", Step::Kind::Click}, {L"check", Step::Kind::Check}, {L"type", Step::Kind::Type},
        {L"choose", Step::Kind::Choose}, {L"key", Step::Kind::Key}, {L"wait", Step::Kind::Wait},
        {L"expect-text", Step::Kind::ExpectText}};
    const auto kind = kKinds.find(word);
    if (kind == kKinds.end())
        return L"unknown action";
    step.kind = kind->second;
    long long number = 0;
    // key and wait name no control, so they return here, before the id is read.
    switch (step.kind) {
    case Step::Kind::Key:
        if (!ParseKey(rest, step.key, step.modifiers))
            return L"unknown key";
        return std::nullopt;
    case Step::Kind::Wait:
        if (!ParseNumber(rest, number) || number < 0)
            return L"the wait needs milliseconds";
        step.ms = static_cast<DWORD>(number);
        return std::nullopt;
    default: break;
    }
    // Only one space separates the parts. With two spaces after the action the rest starts with a
    // space, the id comes out empty and the line is refused.
    const auto [id, argument] = SplitWord(rest);
    // Control ids are 16-bit values; -1 is let through as well, being the usual id of static
    // controls.
    if (!ParseNumber(id, number) || number < -1 || number > 0xFFFF)
        return L"a control id is missing";
    step.id = static_cast<int>(number);
    switch (step.kind) {
    case Step::Kind::Click:
        if (!argument.empty())
            return L"click takes only a control id";
        break;
    case Step::Kind::Check:
        if (argument != L"on" && argument != L"off")
            return L"check needs on or off";
        step.on = argument == L"on";
        break;
    case Step::Kind::Choose:
        if (argument.empty())
            return L"choose needs an item";
        step.text = argument;
        break;
    // type and expect-text accept an empty argument: expecting an empty text is a valid check.
    default: step.text = argument; break;
    }
    return std::nullopt;
}

} // namespace

std::variant<DialogScript, std::wstring> ParseDialogScript(std::wstring_view text)
{
    DialogScript script;
    int number = 0;
    // start == size still makes a pass, which sees an empty line and skips it; this covers an
    // empty script and one ending in a newline. The last pass sets start to size + 1, which ends
    // the loop.
    for (std::size_t start = 0; start <= text.size();) {
        // Counted before blank lines and remarks are skipped, so the numbers in errors match the
        // lines of the text as written.
        ++number;
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        std::wstring_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == L'#')
            continue;
        Step step;
        step.line = number;
        // The first bad line discards the whole script, so no part of a faulty script is ever run.
        if (const std::optional<std::wstring> error = ParseLine(line, step))
            return L"line " + std::to_wstring(number) + L": " + *error + L" in \"" + std::wstring(line) + L"\"";
        script.steps.push_back(std::move(step));
    }
    return script;
}

// The session records the reason for a refusal itself, so a false here only has to stop the run;
// later steps would act on a dialog in an unexpected state.
void RunDialogScript(DialogSession& session, const DialogScript& script)
{
    for (const Step& step : script.steps) {
        bool done = false;
        switch (step.kind) {
        case Step::Kind::Click: done = session.Click(step.id); break;
        case Step::Kind::Check: done = session.Check(step.id, step.on); break;
        case Step::Kind::Type: done = session.Type(step.id, step.text); break;
        // The explicit view selects the overload that looks items up by text, so "choose 5 2"
        // looks for an item reading "2", not for index 2.
        case Step::Kind::Choose: done = session.Choose(step.id, std::wstring_view(step.text)); break;
        case Step::Kind::Key: done = session.Key(step.key, step.modifiers); break;
        case Step::Kind::Wait: done = session.Wait(step.ms); break;
        case Step::Kind::ExpectText: {
            // Text does not require the control to be usable, so hidden and disabled controls can
            // be checked too. A missing control reads as empty text. The comparison is exact,
            // including case.
            const std::wstring shown = session.Text(step.id);
            done = session.Expect(shown == step.text, L"expect-text " + std::to_wstring(step.id) + L": the text is \"" +
                                                          shown + L"\", not \"" + step.text + L"\"");
            break;
        }
        }
        if (!done)
            return;
    }
}

} // namespace platform
