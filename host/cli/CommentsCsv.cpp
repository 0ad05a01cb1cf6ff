#include "host/cli/CommentsCsv.h"

#include "host/cli/CliError.h"
#include "platform/win32/CodePage.h"

#include <array>
#include <charconv>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace cli {

namespace {

std::string TimeText(const hostrec::Recording& recording, const hostrec::CommentRecord& comment)
{
    if (comment.block < 0 || static_cast<size_t>(comment.block) >= recording.blocks.size())
        return {};
    const hostrec::Block& block = recording.blocks[static_cast<size_t>(comment.block)];
    const double seconds = block.startTime + comment.position * block.sampleInterval;
    std::array<char, 32> text{};
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), seconds);
    return error == std::errc() ? std::string(text.data(), end) : std::string();
}

} // namespace

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::ostringstream quoted;
    quoted << std::quoted(text, '"', '"');
    return quoted.str();
}

void WriteCommentsCsv(std::ostream& out, const hostrec::Recording& recording,
                      const std::vector<hostrec::CommentRecord>& comments)
{
    out << "block,position,time,channel,text\n";
    for (const hostrec::CommentRecord& comment : comments)
        out << comment.block << ',' << comment.position << ',' << TimeText(recording, comment) << ','
            << comment.channel << ',' << CsvField(platform::WideToUtf8(comment.text)) << '\n';
}

void WriteCommentsCsvFile(const std::filesystem::path& path, const hostrec::Recording& recording,
                          const std::vector<hostrec::CommentRecord>& comments)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw CliError("cannot create " + path.string());
    WriteCommentsCsv(out, recording, comments);
    out.flush();
    if (!out)
        throw CliError("cannot write " + path.string());
}

} // namespace cli
