/*
 * Writes comment records as CSV rows, with times shown to as many decimals as each block's sample
 * interval calls for. The writer works those decimals out once per block, then formats rows into a
 * text buffer that goes to the stream in large pieces. It keeps only pointers to the stream and
 * the recording, so both must outlive it. Numbers take a fast integer path where rounding is
 * certain and std::to_chars otherwise.
 */
#include "host/cli/CommentsCsv.h"

#include "host/cli/CliError.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

namespace {

// The power table in ScaledDigits ends at 1e9 to match; raising this alone would send the extra
// decimals down the slower path.
constexpr int kMostDecimals = 9;

// Appends the comment's time in seconds (nothing for a block the recording lacks).
void AppendTime(std::string& out, const hostrec::Recording& recording, const std::vector<int>& decimals,
                const hostrec::CommentRecord& comment)
{
    if (comment.block < 0 || static_cast<size_t>(comment.block) >= recording.blocks.size())
        return;
    const hostrec::Block& block = recording.blocks[static_cast<size_t>(comment.block)];
    // Written as a negation so that a NaN interval is caught too; the time field then stays empty.
    if (!(block.sampleInterval > 0.0))
        return;
    // Dividing by the rate rounds better than multiplying by the interval: at 0.1 s, position 3
    // gives 3 / 10 = 0.3, whereas 3 * 0.1 gives 0.30000000000000004.
    const double rate = 1.0 / block.sampleInterval;
    AppendFixed(out, block.startTime + comment.position / rate, decimals[static_cast<size_t>(comment.block)]);
}

// The digits of value rounded to `decimals` places, when the scaled value settles the rounding: the
// product value x 10^decimals is correctly rounded and every half below 2^52 is a double, so the product lies
// on the same side of each half as the exact value does, or on the half itself, which leaves it open.
std::optional<std::uint64_t> ScaledDigits(double value, int decimals)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // The sign bit test also turns away -0.0, and the negated comparison turns away NaN.
    if (std::signbit(value) || !(value >= 0.0) || decimals < 0 || decimals > 9)
        return std::nullopt;
    const double scaled = value * kPowers[decimals];
    if (!(scaled < 0x1p52))
        return std::nullopt;
    const double nearest = std::nearbyint(scaled);
    // For example 0.125 to 2 decimals scales to 12.5, and the caller's std::to_chars has to settle
    // it from the exact value.
    if (std::abs(scaled - nearest) == 0.5)
        return std::nullopt;
    return static_cast<std::uint64_t>(nearest);
}

} // namespace

void AppendFixed(std::string& out, double value, int decimals)
{
    // The digits start at index 1; the free byte in front lets the integer part move left to make
    // room for the point.
    std::array<char, 64> text{};
    std::string_view printed;
    if (const std::optional<std::uint64_t> digits = ScaledDigits(value, decimals)) {
        // The integer's digits with the point put in, zeros padded on the left.
        char* end = std::to_chars(text.data() + 1, text.data() + text.size(), *digits).ptr;
        std::size_t length = static_cast<std::size_t>(end - (text.data() + 1));
        const std::size_t wanted = static_cast<std::size_t>(decimals) + 1;
        char* first = text.data() + 1;
        // At least one digit must stand before the point: 0.05 to 3 decimals gives the digits
        // "50", padded here to "0050".
        if (length < wanted) {
            std::memmove(first + (wanted - length), first, length);
            std::memset(first, '0', wanted - length);
            length = wanted;
        }
        // Only the integer part moves, one place left, and the point fills the gap: "0050" becomes
        // "0.050", which the trimming below shortens to "0.05".
        if (decimals > 0) {
            std::memmove(first - 1, first, length - static_cast<std::size_t>(decimals));
            first[length - static_cast<std::size_t>(decimals) - 1] = '.';
            printed = std::string_view(first - 1, length + 1);
        } else {
            printed = std::string_view(first, length);
        }
    } else {
        auto [end, error] =
            std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
        // A value too long for the buffer appends nothing.
        if (error != std::errc())
            return;
        printed = std::string_view(text.data(), static_cast<size_t>(end - text.data()));
    }
    // Without a point the zeros are significant, so "100" stays whole. With one, the search for a
    // non-zero stops at the point at the latest: "12.000" becomes "12." and then "12".
    if (printed.find('.') != std::string_view::npos) {
        printed.remove_suffix(printed.size() - 1 - printed.find_last_not_of('0'));
        if (printed.back() == '.')
            printed.remove_suffix(1);
    }
    out += printed;
}

// Finds the first power of ten that makes the interval at least one unit, then adds a decimal if
// the interval is not a whole number of those units. 0.002 s gives 2 units at 3 decimals, so 3;
// 0.0025 s gives 2.5 units, so 4.
int TimeDecimals(double sampleInterval)
{
    if (!(sampleInterval > 0.0) || !std::isfinite(sampleInterval))
        return kMostDecimals;
    int decimals = 0;
    double scale = 1.0;
    // The small tolerance keeps an interval such as 0.001 from gaining a decimal when its scaled
    // value rounds to just under 1.
    while (decimals < kMostDecimals && scale * sampleInterval < 1.0 - 1e-9) {
        ++decimals;
        scale *= 10.0;
    }
    const double steps = scale * sampleInterval;
    const bool exact = std::abs(steps - std::round(steps)) <= 1e-9 * steps;
    return exact ? decimals : std::min(decimals + 1, kMostDecimals);
}

void AppendCsvField(std::string& out, std::string_view text)
{
    const bool plain =
        std::none_of(text.begin(), text.end(), [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
    if (plain) {
        out += text;
        return;
    }
    // In quotes, each quote doubled.
    out += '"';
    for (std::size_t at = 0;;) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        // Copies up to and including the quote, then adds the second one: a"b becomes "a""b".
        out += text.substr(at, quote + 1 - at);
        out += '"';
        at = quote + 1;
    }
    out += '"';
}

std::string CsvField(std::string_view text)
{
    std::string field;
    AppendCsvField(field, text);
    return field;
}

CommentsCsvWriter::CommentsCsvWriter(std::ostream& out, const hostrec::Recording& recording)
    : out_(&out), recording_(&recording), text_("block,position,time,channel,text\n")
{
    // One entry per block in block order, because AppendTime indexes this list with the comment's
    // block number.
    for (const hostrec::Block& block : recording.blocks)
        decimals_.push_back(TimeDecimals(block.sampleInterval));
}

void CommentsCsvWriter::Add(const hostrec::CommentRecord& comment) { Add(comment, platform::WideToUtf8(comment.text)); }

void CommentsCsvWriter::Add(const hostrec::CommentRecord& comment, std::string_view text)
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
    AppendTime(text_, *recording_, decimals_, comment);
    text_ += ',';
    number(comment.channel);
    text_ += ',';
    AppendCsvField(text_, text);
    text_ += '\n';
    // Checked after a complete row, so each piece written here ends at a row boundary.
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
    FileWriter out(files, path);
    {
        // The inner scope destroys the writer, which refers to the file's stream, before Finish is
        // called on that file.
        CommentsCsvWriter writer(out.Stream(), recording);
        rows(writer);
    }
    out.Finish();
}

} // namespace cli
