// The grid's fonts: the default GUI face at a point size, normal or bold, sized for a device context.
#pragma once

#include "platform/owl/Dc.h"

#include <memory>

namespace TVF_Grid {

std::unique_ptr<owl::TFont> MakeGridFont(const owl::TDC& dc, int points, bool bold);

} // namespace TVF_Grid
