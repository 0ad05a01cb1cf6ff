// The Win32 and COM subset of the platform layer in one include.
#pragma once

#include "platform/win32/WinTypes.h"

#include "platform/win32/Clipboard.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/DebugOutput.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Focus.h"
#include "platform/win32/FormatMessage.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Hook.h"
#include "platform/win32/Input.h"
#include "platform/win32/Library.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Menu.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Paint.h"
#include "platform/win32/Resources.h"
#include "platform/win32/ScrollBar.h"
#include "platform/win32/Shell.h"
#include "platform/win32/System.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Version.h"
#include "platform/win32/VirtualKeys.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowPos.h"

#include "platform/win32/ControlStyles.h"
#include "platform/win32/DialogCodes.h"
#include "platform/win32/OwnerDraw.h"

#include "platform/ctl/Button.h"
#include "platform/ctl/ComboBox.h"
#include "platform/ctl/Edit.h"
#include "platform/ctl/Static.h"
#include "platform/ctl/Tooltip.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Object.h"
#include "platform/gdi/Region.h"

#include "platform/comdlg/FileNameDialog.h"

#include "platform/com/Com.h"
