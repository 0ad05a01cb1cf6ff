// The platform headers whose style constants scripts get as predefined names. The build embeds the
// headers' text (platform/rc/EmbedHeaders.cmake writes the definition), so the compiler needs no
// source tree at run time and a changed header rebuilds it.
#pragma once

#include <span>
#include <string_view>

namespace rc {

struct EmbeddedHeader
{
    std::string_view path;  // relative to the source root, for error messages
    std::string_view text;
};

std::span<const EmbeddedHeader> PlatformHeaders();

} // namespace rc
