/*
 * Checks how message box calls are answered without a user. With no responder installed, the call
 * answers the default button and writes caption and text to standard error; with one installed,
 * the responder receives the request and its return value becomes the answer. The responder is
 * shared state, so the fixture clears it before a test body runs and puts the earlier one back
 * afterwards. An invalid button set fails before either path is taken.
 */
#include "platform/win32/Errors.h"
#include "platform/win32/MessageBox.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The handle has no window behind it; it serves just to be compared with the owner that the
// responder receives.
HWND FakeWindow(uintptr_t n) { return reinterpret_cast<HWND>(n); }

// Each test starts with no responder installed and restores whatever was installed before.
class MessageBoxTest : public ::testing::Test {
protected:
    // As a member it outlives the scoped responders inside a test body, so those unwind first and
    // this one restores last.
    platform::ScopedMessageBoxResponder none_{nullptr};
};

struct DefaultCase {
    const char* name;
    UINT flags;
    int answer;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct;
// failures then show the case name instead of raw bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

// The answer follows from the button set and the default-button bits together: MB_YESNOCANCEL has
// Yes, No, Cancel, so MB_DEFBUTTON3 picks the third and gives IDCANCEL.
const DefaultCase kDefaults[] = {
    {"Ok", MB_OK, IDOK},
    {"OkCancel", MB_OKCANCEL, IDOK},
    {"OkCancelSecond", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
    {"AbortRetryIgnore", MB_ABORTRETRYIGNORE, IDABORT},
    {"AbortRetryIgnoreThird", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
    {"YesNoCancel", MB_YESNOCANCEL, IDYES},
    {"YesNoCancelSecond", MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
    {"YesNoCancelThird", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
    {"YesNo", MB_YESNO, IDYES},
    {"YesNoSecond", MB_YESNO | MB_DEFBUTTON2, IDNO},
    {"RetryCancel", MB_RETRYCANCEL, IDRETRY},
    {"RetryCancelSecond", MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    {"CancelTryContinueSecond", MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
    // A default button beyond the set falls back to the first button.
    {"YesNoThird", MB_YESNO | MB_DEFBUTTON3, IDYES},
    {"OkFourth", MB_OK | MB_DEFBUTTON4, IDOK},
    // Icons, modality and window options do not change the answer.
    {"WithOptions", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND, IDNO},
    {"SystemModalError", MB_OKCANCEL | MB_ICONERROR | MB_SYSTEMMODAL | MB_DEFBUTTON2, IDCANCEL},
};

// The parameter interface is mixed in separately because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class MessageBoxDefaultTest : public MessageBoxTest, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(MessageBoxDefaultTest, WithoutResponderAnswersTheDefaultButton)
{
    // The same flags go through the plain function and through the full call, so the two cannot
    // drift apart.
    EXPECT_EQ(GetParam().answer, platform::DefaultMessageBoxAnswer(GetParam().flags));
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxW(nullptr, L"text", L"caption", GetParam().flags);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetParam().answer, answer);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which limits what a row's name may be.
INSTANTIATE_TEST_SUITE_P(Cases, MessageBoxDefaultTest, ::testing::ValuesIn(kDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, WithoutResponderWritesCaptionAndTextToStandardErrorAsUtf8)
{
    ::testing::internal::CaptureStderr();
    MessageBoxW(nullptr, L"Gr\u00F6\u00DFe 5 \u20AC\nzweite Zeile", L"Cardivue", MB_OK | MB_ICONEXCLAMATION);
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow,
    // and the next letter, e, is one. The final newline is added by the call.
    EXPECT_EQ("Cardivue: Gr\xC3\xB6\xC3\x9F" "e 5 \xE2\x82\xAC\nzweite Zeile\n", ::testing::internal::GetCapturedStderr());
}

TEST_F(MessageBoxTest, ResponderReceivesTheRequestAndGivesTheAnswer)
{
    // Holds copies of the requests, so they can be checked after the calls have returned.
    std::vector<platform::MessageBoxRequest> seen;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        seen.push_back(r);
        return IDNO; // not the default button
    });

    // The Ex form passes a language id on to the request; the plain form below arrives with 0.
    EXPECT_EQ(IDNO, MessageBoxExW(FakeWindow(0x1234), L"Discard edits?", L"Cardivue", MB_YESNO | MB_ICONQUESTION,
                                  0x0407));
    // IDNO comes back although MB_OK has no such button: the responder's answer is not checked
    // against the button set.
    EXPECT_EQ(IDNO, MessageBoxW(nullptr, nullptr, nullptr, MB_OK));

    // Stops the test here if a request is missing, since the lines below index both.
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(FakeWindow(0x1234), seen[0].owner);
    EXPECT_EQ(L"Discard edits?", seen[0].text);
    EXPECT_EQ(L"Cardivue", seen[0].caption);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, seen[0].flags);
    EXPECT_EQ(0x0407, seen[0].languageId);

    EXPECT_EQ(nullptr, seen[1].owner);
    EXPECT_EQ(L"", seen[1].text);
    EXPECT_EQ(L"Error", seen[1].caption); // the system's caption when none is given
    EXPECT_EQ(0, seen[1].languageId);
}

TEST_F(MessageBoxTest, ResponderSilencesStandardError)
{
    platform::ScopedMessageBoxResponder responder([](const platform::MessageBoxRequest&) { return IDOK; });
    ::testing::internal::CaptureStderr();
    MessageBoxW(nullptr, L"text", L"caption", MB_OK);
    EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
}

TEST_F(MessageBoxTest, InstallReturnsThePreviousResponderAndScopesNest)
{
    // The id is captured by value, so the returned responder stays valid after this factory has
    // finished.
    auto answering = [](int id) { return [id](const platform::MessageBoxRequest&) { return id; }; };

    platform::MessageBoxResponder previous = platform::SetMessageBoxResponder(answering(IDRETRY));
    EXPECT_FALSE(previous); // the fixture removed any responder
    {
        // Replaces the IDRETRY responder until the block ends; the call after the block shows that
        // the scope put it back.
        platform::ScopedMessageBoxResponder inner(answering(IDABORT));
        EXPECT_EQ(IDABORT, MessageBoxW(nullptr, L"t", L"c", MB_ABORTRETRYIGNORE));
    }
    EXPECT_EQ(IDRETRY, MessageBoxW(nullptr, L"t", L"c", MB_ABORTRETRYIGNORE));

    // Clearing hands back the responder that was installed, and it can still be called directly.
    previous = platform::SetMessageBoxResponder(nullptr);
    ASSERT_TRUE(previous);
    EXPECT_EQ(IDRETRY, previous(platform::MessageBoxRequest{}));
}

TEST_F(MessageBoxTest, ResponderMayShowAnotherMessageBox)
{
    int calls = 0;
    // The outer box is still waiting for its answer when the inner call enters this same responder
    // again. The inner box gets IDYES, which turns into IDOK for the outer one, so two calls are
    // counted.
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest& r) {
        ++calls;
        // This test on the text ends the recursion: the inner box has other text and takes the
        // plain return.
        if (r.text == L"outer")
            return MessageBoxW(nullptr, L"inner", L"c", MB_YESNO) == IDYES ? IDOK : IDCANCEL;
        return IDYES;
    });
    EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"outer", L"c", MB_OKCANCEL));
    EXPECT_EQ(2, calls);
}

TEST_F(MessageBoxTest, InvalidButtonSetFailsWithoutAsking)
{
    int calls = 0;
    platform::ScopedMessageBoxResponder responder([&](const platform::MessageBoxRequest&) {
        ++calls;
        return IDOK;
    });
    // 7 is the first value after MB_CANCELTRYCONTINUE, and 0xF sets all bits of the button-set
    // field. The icon flag is added to show that it does not hide the bad set.
    for (UINT set : {7u, 0xFu}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(0, MessageBoxW(nullptr, L"t", L"c", set | MB_ICONHAND));
        EXPECT_EQ(ERROR_INVALID_MSGBOX_STYLE, GetLastError());
        EXPECT_EQ(0, platform::DefaultMessageBoxAnswer(set));
    }
    EXPECT_EQ(0, calls);
}

} // namespace
