// The "Static" control class: text (SS_LEFT and SS_LEFTNOWORDWRAP on the left, SS_CENTER, SS_RIGHT;
// the first three break lines between words; SS_NOPREFIX shows "&" as it is) and pictures (SS_BITMAP:
// the bitmap of STM_SETIMAGE, the control sized to it unless SS_CENTERIMAGE centres it or
// SS_REALSIZECONTROL stretches it). The caller keeps owning the bitmap. Statics let the mouse through
// to the window below (HTTRANSPARENT) unless they have SS_NOTIFY.
#pragma once

#include "platform/gdi/Icon.h"
#include "platform/win32/ControlStyles.h"
#include "platform/win32/Message.h"

// Messages: wParam IMAGE_BITMAP, lParam the bitmap (null: none); answer the previous bitmap. Another
// image type answers 0 and changes nothing.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
