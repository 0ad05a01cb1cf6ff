// The drawing layer in one include.
#pragma once

#include "platform/gdi/Dc.h"
#include "platform/gdi/Draw.h"
#include "platform/gdi/Frame.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Icon.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Objects.h"
#include "platform/gdi/Printer.h"
#include "platform/gdi/Text.h"
