/*
 * Decides whether loading this build calls for a pre-release warning and shows it in a message
 * box. ShowPreReleaseNoticeIfWanted asks the host first and reads the version resource only after
 * a yes. ShowPreReleaseNotice then takes the build stage from the version, and an empty text from
 * PreReleaseNoticeText means that no box appears.
 */
#include "module/PreReleaseNotice.h"

#include "controls/MessageBoxParent.h"
#include "hostframework/HostServices.h"
#include "platform/win32/MessageBox.h"

namespace {

constexpr wchar_t kNotAvailable[] = L"N/A";
constexpr wchar_t kConfidential[] = L" version of Cardivue.\nThis preview version is company confidential.\n"
                                    L"Please do not distribute.";

} // namespace

std::optional<std::wstring> PreReleaseNoticeText(WORD fourthPart)
{
    const wchar_t* stage = nullptr;
    // The limits rise, so each branch needs only its upper bound: 0x1FF is still alpha, 0x200 is
    // beta and 0x400 gives no text.
    if (fourthPart < 0x100)
        stage = L"a development";
    else if (fourthPart < 0x200)
        stage = L"an alpha";
    else if (fourthPart < 0x300)
        stage = L"a beta";
    else if (fourthPart < 0x400)
        stage = L"a final candidate";
    else
        return std::nullopt;
    return std::wstring(L"Loading ") + stage + kConfidential;
}

std::wstring PreReleaseNoticeCaption(const ModuleVersionInfo& version)
{
    return version.internalName.value_or(kNotAvailable) + L" " + version.fileVersion.value_or(kNotAvailable);
}

HWND PreReleaseNoticeOwner()
{
    return KVT::GetMessageBoxParent();
}

bool ShowPreReleaseNotice(const ModuleVersionInfo& version, HWND owner)
{
    if (!version.fileVersionLS)
        return false;
    // The low word is the fourth version part: 0x00020105 gives 0x0105, an alpha build.
    const std::optional<std::wstring> text = PreReleaseNoticeText(static_cast<WORD>(*version.fileVersionLS & 0xFFFFu));
    if (!text)
        return false;
    const std::wstring caption = PreReleaseNoticeCaption(version);
    MessageBoxExW(owner, text->c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION, 0);
    return true;
}

bool ShowPreReleaseNoticeIfWanted(HINSTANCE instance)
{
    IHostApplication* application = GetHostApplication();
    if (application == nullptr)
        return false;
    VARIANT_BOOL show = VARIANT_FALSE;
    // A failed call counts as a no.
    if (FAILED(application->GetShowPreReleaseNotice(&show)) || show == VARIANT_FALSE)
        return false;
    return ShowPreReleaseNotice(ReadModuleVersionInfo(instance), PreReleaseNoticeOwner());
}
