// The notice shown when the host loads a pre-release build of the module.
//
// The build stage is the fourth part of the module's fixed file version: below 0x100 development, below
// 0x200 alpha, below 0x300 beta, below 0x400 final candidate; from 0x400 on the build is a release and no
// notice is shown. The host decides whether notices are wanted at all (IHostApplication slot 43).
#pragma once

#include "module/ModuleVersionInfo.h"

#include <optional>
#include <string>

// The notice for a fourth version part, or empty for a release build.
std::optional<std::wstring> PreReleaseNoticeText(WORD fourthPart);
// InternalName, a blank and FileVersion; "N/A" stands for either when it is missing.
std::wstring PreReleaseNoticeCaption(const ModuleVersionInfo& version);

// The owner of the notice: the host's main window, else the lowest top-level window of the process, null
// when there is neither.
HWND PreReleaseNoticeOwner();

// Shows the notice that version calls for (none for a release build or a version without fixed
// information), owned by owner. Returns whether a notice was shown.
bool ShowPreReleaseNotice(const ModuleVersionInfo& version, HWND owner);

// Process attach: when the host application object exists and asks for notices, reads the module's version
// and shows the notice it calls for. Returns whether a notice was shown.
bool ShowPreReleaseNoticeIfWanted(HINSTANCE instance);
