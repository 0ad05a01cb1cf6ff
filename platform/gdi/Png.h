// PNG files of 32-bit pixels. Private to the platform layer.
#pragma once

#include "platform/gdi/Device.h"

#include <string>

namespace platform::gdi {

// Writes image as an 8-bit RGB PNG, or RGBA with the pixels' alpha when withAlpha; false when the file
// cannot be written.
bool WritePng(const std::string& path, const ImageView& image, bool withAlpha = false);

} // namespace platform::gdi
