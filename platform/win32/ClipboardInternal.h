// What the clipboard needs from the drawing layer. Private to the platform layer.
#pragma once

#include "platform/win32/WinTypes.h"

namespace platform::detail {

// The drawing layer hands over its metafile deleters (DeleteMetaFile, DeleteEnhMetaFile) before the
// first metafile reaches the clipboard; the clipboard calls them for the metafiles it frees. A null
// deleter leaves those metafiles alone.
using MetafileDeleter = BOOL (*)(HMETAFILE);
using EnhMetafileDeleter = BOOL (*)(HENHMETAFILE);
void SetClipboardMetafileDeleters(MetafileDeleter metafile, EnhMetafileDeleter enhMetafile);

} // namespace platform::detail
