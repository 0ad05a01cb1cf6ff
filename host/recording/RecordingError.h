// The error the host's recording readers throw: the message names the file, the line where there is one,
// and the problem, e.g. "100.hea: line 3: bad gain 'x'".
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hostrec {

// The escape that stands for a control byte (below 0x20, or 0x7F) in a message: "\0", "\t", "\n", "\r" or
// "\x1b" and the like; empty for any other byte.
inline std::string ControlEscape(unsigned char byte)
{
    if (byte >= 0x20 && byte != 0x7F)
        return {};
    switch (byte) {
    case 0: return "\\0";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: return {'\\', 'x', "0123456789abcdef"[byte >> 4], "0123456789abcdef"[byte & 0xF]};
    }
}

// The text with its control bytes escaped, so that a message shows what the input holds: a NUL cannot cut
// it, nor a CR or an escape sequence change the terminal.
inline std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const std::string escape = ControlEscape(static_cast<unsigned char>(c));
        out += escape.empty() ? std::string(1, c) : escape;
    }
    return out;
}

class RecordingError : public std::runtime_error {
public:
    RecordingError(const std::filesystem::path& file, const std::string& problem)
        : std::runtime_error(Escaped(file.filename().string()) + ": " + problem), file_(file)
    {
    }

    RecordingError(const std::filesystem::path& file, std::size_t line, const std::string& problem)
        : std::runtime_error(Escaped(file.filename().string()) + ": line " + std::to_string(line) + ": " + problem),
          file_(file), line_(line)
    {
    }

    const std::filesystem::path& File() const noexcept { return file_; }
    std::size_t Line() const noexcept { return line_; } // 0 when the problem is not on one line

private:
    std::filesystem::path file_;
    std::size_t line_ = 0;
};

// A field of the input as a message echoes it, Escaped: whole up to 60 characters (or limit; an escape
// counts its characters), else its first 59 and "\u2026", cut between UTF-8 characters and never inside an
// escape, so a damaged file cannot flood the message.
inline std::string Echoed(std::string_view text, std::size_t limit = 60)
{
    std::string out;
    std::size_t characters = 0;
    std::size_t cut = 0; // the end of the characters that fit before the ellipsis
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0u) == 0x80u) { // continues the character before
            out += c;
            continue;
        }
        if (characters + 1 <= limit)
            cut = out.size();
        const std::string escape = ControlEscape(byte);
        characters += escape.empty() ? 1 : escape.size();
        if (characters > limit)
            return out.substr(0, cut) + "\xE2\x80\xA6";
        out += escape.empty() ? std::string(1, c) : escape;
    }
    return out;
}

} // namespace hostrec
