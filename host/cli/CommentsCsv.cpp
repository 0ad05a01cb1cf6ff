#include "host/cli/CommentsCsv.h"

#include "host/cli/CliError.h"
#include "platform/win32/CodePage.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <iomanip>
#include <sstream>

namespace cli {

namespace {

constexpr int kMostDecimals = 9;

std::string TimeText(const hostrec::Recording& recording, const hostrec::CommentRecord& comment)
{
    if (comment.block < 0 || static_cast<size_t>(comment.block) >= recording.blocks.size())
        return {};
    const hostrec::Block& block = recording.blocks[static_cast<size_t>(comment.block)];
    if (!(block.sampleInterval > 0.0))
        return {};
    const double rate = 1.0 / block.sampleInterval;
    const double seconds = block.startTime + comment.position / rate;
    std::array<char, 64> text{};
    auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed,
                                      TimeDecimals(block.sampleInterval));
    if (error != std::errc())
        return {};
    std::string_view printed(text.data(), static_cast<size_t>(end - text.data()));
    if (printed.find('.') != std::string_view::npos) {
        printed.remove_suffix(printed.size() - 1 - printed.find_last_not_of('0'));
        if (printed.back() == '.')
            printed.remove_suffix(1);
    }
    return std::string(printed);
}

} // namespace

int TimeDecimals(double sampleInterval)
{
    if (!(sampleInterval > 0.0) || !std::isfinite(sampleInterval))
        return kMostDecimals;
    int decimals = 0;
    double scale = 1.0;
    while (decimals < kMostDecimals && scale * sampleInterval < 1.0 - 1e-9) {
        ++decimals;
        scale *= 10.0;
    }
    const double steps = scale * sampleInterval;
    const bool exact = std::abs(steps - std::round(steps)) <= 1e-9 * steps;
    return exact ? decimals : std::min(decimals + 1, kMostDecimals);
}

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

void WriteCommentsCsvFile(OutputFiles& files, const std::filesystem::path& path, const hostrec::Recording& recording,
                          const std::vector<hostrec::CommentRecord>& comments)
{
    FileWriter out(files.Temporary(path), path);
    WriteCommentsCsv(out.Stream(), recording, comments);
    out.Finish();
}

} // namespace cli
