#include "host/cli/CommentsCsv.h"

#include "host/cli/CliError.h"
#include "platform/win32/CodePage.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <string>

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
    // In quotes, each quote doubled.
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

CommentsCsvWriter::CommentsCsvWriter(std::ostream& out, const hostrec::Recording& recording)
    : out_(&out), recording_(&recording), text_("block,position,time,channel,text\n")
{
}

void CommentsCsvWriter::Add(const hostrec::CommentRecord& comment)
{
    constexpr std::size_t kFlushBytes = 1 << 16;
    const auto number = [this](long value) {
        std::array<char, 24> digits;
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        text_.append(digits.data(), end);
    };
    number(comment.block);
    text_ += ',';
    number(comment.position);
    text_ += ',';
    text_ += TimeText(*recording_, comment);
    text_ += ',';
    number(comment.channel);
    text_ += ',';
    text_ += CsvField(platform::WideToUtf8(comment.text));
    text_ += '\n';
    if (text_.size() >= kFlushBytes)
        Flush();
}

void CommentsCsvWriter::Flush()
{
    out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
}

void WriteCommentsCsv(std::ostream& out, const hostrec::Recording& recording,
                      const std::vector<hostrec::CommentRecord>& comments)
{
    CommentsCsvWriter writer(out, recording);
    for (const hostrec::CommentRecord& comment : comments)
        writer.Add(comment);
}

void WriteCommentsCsvFile(OutputFiles& files, const std::filesystem::path& path, const hostrec::Recording& recording,
                          const std::function<void(CommentsCsvWriter&)>& rows)
{
    FileWriter out(files.Temporary(path), path);
    {
        CommentsCsvWriter writer(out.Stream(), recording);
        rows(writer);
    }
    out.Finish();
}

} // namespace cli
