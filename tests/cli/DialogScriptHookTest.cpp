// The command line's dialog script hook: the script drives the next modal dialog; refusals and a
// dialog left open are usage errors.
#include "host/cli/CliError.h"
#include "host/cli/DialogScriptHook.h"
#include "platform/win32/Dialog.h"
#include "platform/win32/Window.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// A classic template without controls: style, extended style, no items, position and size, no menu,
// the dialog class, the caption "Set".
constexpr std::array<WORD, 16> kEmptyDialog = {
    0x0000, 0x80C8, 0, 0, 0, 0, 0, 100, 50, 0, 0, L'S', L'e', L't', 0, 0};

INT_PTR CALLBACK EndOnCommand(HWND dialog, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_COMMAND) {
        EndDialog(dialog, LOWORD(wp));
        return TRUE;
    }
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

INT_PTR RunDialog()
{
    return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(kEmptyDialog.data()), nullptr,
                                   &EndOnCommand, 0);
}

TEST(DialogScriptHookTest, TheScriptDrivesOneDialogAndItsFailuresExitWithTwo)
{
    struct Case {
        const wchar_t* script;
        INT_PTR result;
        const char* error; // null: none
    };
    const Case cases[] = {
        {L"key ESCAPE", IDCANCEL, nullptr},
        {L"key RETURN", IDOK, nullptr},
        {L"click 1\nkey RETURN", IDCANCEL, "--set: dialog \"Set\": click 1: the dialog has no control 1"},
        {L"wait 10", IDCANCEL, "--set: dialog \"Set\": the script left the dialog open"},
    };
    for (const Case& c : cases) {
        cli::DialogScriptHook hook("--set", c.script);
        EXPECT_FALSE(hook.Used());
        EXPECT_EQ(RunDialog(), c.result) << c.script;
        EXPECT_TRUE(hook.Used());
        EXPECT_EQ(RunDialog(), IDCANCEL) << "a second dialog is not scripted";
        if (c.error == nullptr) {
            EXPECT_NO_THROW(hook.Check()) << c.script;
            continue;
        }
        try {
            hook.Check();
            ADD_FAILURE() << "no error for " << c.error;
        } catch (const cli::UsageError& e) {
            EXPECT_STREQ(e.what(), c.error);
            EXPECT_EQ(cli::ExitCodeOf(e), cli::kUsageExit);
        }
    }
}

TEST(DialogScriptHookTest, AScriptThatDoesNotParseIsAUsageError)
{
    try {
        cli::DialogScriptHook hook("--set", L"click 1\npress 2");
        ADD_FAILURE() << "the script parsed";
    } catch (const cli::UsageError& e) {
        EXPECT_STREQ(e.what(), "--set: line 2: unknown action in \"press 2\"");
    }
}

} // namespace
