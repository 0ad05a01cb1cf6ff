/*
 * Turns a WFDB header and the signal files it names into a Recording. The header text is parsed
 * line by line into plain values; a reader object then loads one block for a simple record, or one
 * block per segment that has samples. Before samples are allocated, a block's formats, gains, file
 * sizes and memory budget are checked, and decoding relies on those checks. Samples are either
 * decoded into memory at once or left in their files behind a chunk cache. The budget and the
 * cache belong to the reader, so all segments of a record share them.
 */
#include "host/recording/WfdbRecord.h"

#include "host/recording/RecordingFile.h"
#include "host/recording/StoredSignal.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace hostrec {

namespace fs = std::filesystem;

namespace {

// Used when the header writes a gain or a sampling frequency as 0.
constexpr double kDefaultGain = 200.0;
constexpr double kDefaultFrequency = 250.0;

// A view into the header line, valid as long as the header text is. The offset lets a caller take
// the rest of the line from a token on, with its inner spaces.
struct Token {
    std::string_view text;
    std::size_t begin = 0; // offset in the line
};

// Splits at runs of spaces and tabs, so no token is empty. A line that is not blank gives at least
// one token; the line parsers use the first without a test, and Parse skips blank lines before
// calling them.
std::vector<Token> Tokenize(std::string_view line)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i == line.size())
            break;
        std::size_t begin = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        tokens.push_back({line.substr(begin, i - begin), begin});
    }
    return tokens;
}

// Accepts a number only when it fills the whole text. Empty text, trailing characters and a number
// outside T's range all give false. The value may have changed even then: "12x" stores 12 before
// it fails.
template <typename T>
bool ParseWhole(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    const char* first = text.data();
    // from_chars takes no leading plus sign, so it is stepped over; a lone "+" then fails for want
    // of digits.
    if (text.front() == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// from_chars also reads "inf" and "nan" as numbers; neither can serve as a gain, a frequency or a
// time, so they are refused here.
bool ParseFinite(std::string_view text, double& value)
{
    return ParseWhole(text, value) && std::isfinite(value);
}

// Parses one header; knows the file and line for its errors.
class HeaderParser {
public:
    explicit HeaderParser(const fs::path& file) : file_(file) {}

    // Handles the text in file order. The first line that is neither blank nor a comment is the
    // record line, and the segment count it returns decides whether the remaining lines are read
    // as segments or as signals. The number of such lines must match the announced count exactly,
    // so later code can index signals and segments by it.
    WfdbHeader Parse(std::string_view text)
    {
        WfdbHeader header;
        bool haveRecordLine = false;
        std::size_t segmentsExpected = 0;
        std::size_t lineNumber = 0;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            std::size_t eol = text.find('\n', pos);
            std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
            // After a last line without a line feed the position goes one past the end, which
            // stops the loop. Empty text still passes once, as one blank line, and ends in the
            // error about the record line.
            pos = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
            ++lineNumber;
            // Blank and comment lines are counted too, so the number in an error is the line's
            // place in the file.
            line_ = lineNumber;
            // Lines ending in CR LF would otherwise leave the CR in the last field and make its
            // number unreadable.
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos)
                continue;
            if (line[first] == '#') {
                // One space after the mark is dropped and further ones are kept, so indented
                // comment text keeps its indentation.
                std::string_view comment = line.substr(first + 1);
                if (!comment.empty() && comment.front() == ' ')
                    comment.remove_prefix(1);
                header.comments.emplace_back(comment);
                continue;
            }
            if (!haveRecordLine) {
                segmentsExpected = ParseRecordLine(line, header);
                haveRecordLine = true;
            } else if (segmentsExpected > 0) {
                // Tested before the line is parsed, so a surplus line is reported as surplus and
                // not as a malformed segment.
                if (header.segments.size() == segmentsExpected)
                    Fail("unexpected line after the " + std::to_string(segmentsExpected) + " segment lines");
                header.segments.push_back(ParseSegmentLine(line));
            } else {
                // ParseRecordLine has refused a negative signal count, so the cast cannot turn it
                // into a huge one.
                if (header.signals.size() == static_cast<std::size_t>(header.signalCount))
                    Fail("unexpected line after the " + std::to_string(header.signalCount) + " signal lines");
                header.signals.push_back(ParseSignalLine(line));
            }
        }
        // From here on errors concern the header as a whole and carry no line number.
        line_ = 0;
        if (!haveRecordLine)
            Fail("no record line");
        if (segmentsExpected > 0) {
            if (header.segments.size() != segmentsExpected)
                Fail("the record line announces " + std::to_string(segmentsExpected) + " segments, the header lists " +
                     std::to_string(header.segments.size()));
        } else if (header.signals.size() != static_cast<std::size_t>(header.signalCount)) {
            Fail("the record line announces " + std::to_string(header.signalCount) + " signals, the header lists " +
                 std::to_string(header.signals.size()));
        }
        return header;
    }

private:
    // Every error of the parser leaves through here, with the line number while a line is being
    // parsed.
    [[noreturn]] void Fail(const std::string& problem) const
    {
        if (line_ > 0)
            throw RecordingError(file_, line_, problem);
        throw RecordingError(file_, problem);
    }

    [[noreturn]] void Bad(const char* what, std::string_view text) const
    {
        Fail(std::string("bad ") + what + " '" + Echoed(text) + "'");
    }

    // T sets the accepted range: a number too large for an int is reported as bad, not cut down to
    // fit.
    template <typename T>
    T Integer(std::string_view text, const char* what) const
    {
        T value{};
        if (!ParseWhole(text, value))
            Bad(what, text);
        return value;
    }

    double Real(std::string_view text, const char* what) const
    {
        double value = 0.0;
        if (!ParseFinite(text, value))
            Bad(what, text);
        return value;
    }

    // name[/segments] nsig [fs[/counterfreq[(base)]] [nsamp [basetime [basedate]]]]; returns the segment count.
    std::size_t ParseRecordLine(std::string_view line, WfdbHeader& header)
    {
        // The fields have fixed places, so each optional one is read only when all before it are
        // present. The line "rec/3 2 360 900" means three segments, two signals, 360 Hz and 900
        // samples per signal.
        auto tokens = Tokenize(line);
        std::size_t segments = 0;
        std::string_view name = tokens[0].text;
        if (auto slash = name.find('/'); slash != std::string_view::npos) {
            std::string_view count = name.substr(slash + 1);
            segments = Integer<std::size_t>(count, "segment count");
            // Zero must be refused here: it is what this function returns for a record without
            // segments, and Parse would go on to read the segment lines as signal lines.
            if (segments == 0)
                Bad("segment count", count);
            name = name.substr(0, slash);
        }
        if (name.empty())
            Fail("empty record name");
        header.recordName = std::string(name);
        if (tokens.size() < 2)
            Fail("no signal count on the record line");
        header.signalCount = Integer<int>(tokens[1].text, "signal count");
        // Zero signals are accepted; a negative count would break the comparisons with list sizes
        // in Parse.
        if (header.signalCount < 0)
            Bad("signal count", tokens[1].text);
        if (tokens.size() > 2)
            ParseFrequency(tokens[2].text, header);
        if (tokens.size() > 3) {
            header.sampleCount = Integer<std::int64_t>(tokens[3].text, "sample count");
            if (header.sampleCount < 0)
                Bad("sample count", tokens[3].text);
        }
        if (tokens.size() > 4)
            header.baseTime = ParseTime(tokens[4].text);
        if (tokens.size() > 5)
            header.baseDate = ParseDate(tokens[5].text);
        if (tokens.size() > 6)
            Fail("unexpected '" + Echoed(tokens[6].text) + "' on the record line");
        return segments;
    }

    void ParseFrequency(std::string_view text, WfdbHeader& header)
    {
        // Takes "360/720(10)" apart into sampling frequency 360, counter frequency 720 and base
        // counter value 10.
        std::string_view fsText = text;
        std::string_view counter;
        if (auto slash = text.find('/'); slash != std::string_view::npos) {
            fsText = text.substr(0, slash);
            counter = text.substr(slash + 1);
        }
        header.samplingFrequency = Real(fsText, "sampling frequency");
        // Zero becomes the default before the sign is tested. What remains is positive, which the
        // divisions by the sampling frequency need.
        if (header.samplingFrequency == 0.0)
            header.samplingFrequency = kDefaultFrequency;
        if (header.samplingFrequency < 0.0)
            Bad("sampling frequency", fsText);
        // A slash with nothing after it counts as no counter frequency. The test also makes back()
        // valid below.
        if (!counter.empty()) {
            std::string_view cf = counter;
            if (auto paren = counter.find('('); paren != std::string_view::npos) {
                if (counter.back() != ')')
                    Bad("counter frequency", counter);
                cf = counter.substr(0, paren);
                // The length leaves out both parentheses: in "720(10)" the opening one is at 3 and
                // the size is 7, so 2 characters are taken, "10".
                header.baseCounter = Real(counter.substr(paren + 1, counter.size() - paren - 2), "base counter value");
            }
            header.counterFrequency = Real(cf, "counter frequency");
            if (header.counterFrequency <= 0.0)
                Bad("counter frequency", cf);
        }
    }

    // [[HH:]MM:]SS[.sss] -> seconds since midnight.
    double ParseTime(std::string_view text) const
    {
        // Each field before a colon multiplies what was gathered by 60 and adds its own value, and
        // the last field may have a fraction. For "1:30:15.5" the total goes 1, then 90, then 90 *
        // 60 + 15.5 = 5415.5.
        double seconds = 0.0;
        std::string_view rest = text;
        int parts = 0;
        while (true) {
            auto colon = rest.find(':');
            std::string_view part = rest.substr(0, colon);
            if (colon == std::string_view::npos) {
                double s = 0.0;
                // Seconds must be below 60 only when minutes precede them: "75.5" alone is
                // accepted, "1:75.5" is not.
                if (!ParseFinite(part, s) || s < 0.0 || (parts > 0 && s >= 60.0))
                    Bad("base time", text);
                return seconds * 60.0 + s;
            }
            unsigned value = 0;
            // The count rises only after the field has parsed. A third colon is refused, and the
            // second of two fields, the minutes after hours, must be below 60. A single field
            // before the seconds has no such limit, so "90:00" is 5400 seconds.
            if (!ParseWhole(part, value) || ++parts > 2 || (parts == 2 && value >= 60))
                Bad("base time", text);
            seconds = seconds * 60.0 + value;
            rest = rest.substr(colon + 1);
        }
    }

    // DD/MM/YYYY -> seconds since 1970-01-01 of that day's midnight.
    double ParseDate(std::string_view text) const
    {
        unsigned parts[3] = {};
        std::string_view rest = text;
        for (int i = 0; i < 3; ++i) {
            auto slash = rest.find('/');
            // The first two parts must be followed by a slash and the third must not be, so both
            // "1/2" and "1/2/2000/3" are refused.
            if ((i < 2) != (slash != std::string_view::npos) || !ParseWhole(rest.substr(0, slash), parts[i]))
                Bad("base date", text);
            rest = i < 2 ? rest.substr(slash + 1) : std::string_view();
        }
        using namespace std::chrono;
        year_month_day date{year(static_cast<int>(parts[2])), month(parts[1]), day(parts[0])};
        // Catches days that the calendar does not have, such as 30/02/2001, before they are
        // converted to a day count.
        if (!date.ok())
            Bad("base date", text);
        // The day count starts at 1970-01-01, so "02/01/1970" gives 1 * 86400 seconds. No time
        // zone is applied.
        return static_cast<double>(sys_days(date).time_since_epoch().count()) * 86400.0;
    }

    WfdbSegmentInfo ParseSegmentLine(std::string_view line)
    {
        // A length of 0 passes: MultiSegment reads a first segment of that length as the
        // description of the record's signals. The name "~" also passes and stands for a gap.
        auto tokens = Tokenize(line);
        if (tokens.size() != 2)
            Fail("a segment line needs a record name and a sample count");
        WfdbSegmentInfo segment;
        segment.name = std::string(tokens[0].text);
        segment.sampleCount = Integer<std::int64_t>(tokens[1].text, "segment length");
        if (segment.sampleCount < 0)
            Bad("segment length", tokens[1].text);
        return segment;
    }

    // Only the file name and the format are required; the other fields are read by position as far
    // as the line goes. The description comes last because it may contain spaces.
    WfdbSignalInfo ParseSignalLine(std::string_view line)
    {
        auto tokens = Tokenize(line);
        WfdbSignalInfo signal;
        signal.fileName = std::string(tokens[0].text);
        if (tokens.size() < 2)
            Fail("no format for signal file '" + Echoed(signal.fileName) + "'");
        ParseFormat(tokens[1].text, signal);
        // Kept apart until the end because its fallback, the ADC zero, is read from a later field.
        std::optional<int> baseline;
        if (tokens.size() > 2)
            baseline = ParseGain(tokens[2].text, signal);
        if (tokens.size() > 3)
            signal.adcResolution = Integer<int>(tokens[3].text, "ADC resolution");
        if (tokens.size() > 4)
            signal.adcZero = Integer<int>(tokens[4].text, "ADC zero");
        if (tokens.size() > 5)
            signal.initialValue = Integer<int>(tokens[5].text, "initial value");
        if (tokens.size() > 6)
            signal.checksum = Integer<int>(tokens[6].text, "checksum");
        if (tokens.size() > 7)
            signal.blockSize = Integer<int>(tokens[7].text, "block size");
        // Taken from the line itself instead of the tokens, so runs of spaces inside the
        // description survive.
        if (tokens.size() > 8)
            signal.description = std::string(line.substr(tokens[8].begin));
        // MultiSegment matches signals by exact description, so trailing blanks must not make two
        // of them differ.
        while (!signal.description.empty() &&
               (signal.description.back() == ' ' || signal.description.back() == '\t'))
            signal.description.pop_back();
        signal.baseline = baseline ? *baseline : signal.adcZero;
        return signal;
    }

    // format[xSPF][:skew][+offset]
    void ParseFormat(std::string_view text, WfdbSignalInfo& signal)
    {
        // Cuts the text at the mark: the part after it is returned and the part before it stays in
        // rest. Without the mark, or with nothing after it, the result is empty and the field
        // counts as not given.
        auto field = [&](char mark, std::string_view& rest) {
            auto at = rest.find(mark);
            std::string_view value;
            if (at != std::string_view::npos) {
                value = rest.substr(at + 1);
                rest = rest.substr(0, at);
            }
            return value;
        };
        std::string_view rest = text;
        // The fields are cut from the last to the first, otherwise a value would still contain the
        // fields behind it. "212x1:3+512" gives offset 512, skew 3, samples per frame 1 and format
        // 212.
        std::string_view offset = field('+', rest);
        std::string_view skew = field(':', rest);
        std::string_view spf = field('x', rest);
        // Any whole number is accepted, so a header can be read on its own even when its signals
        // cannot; the formats that can be decoded are checked in RecordReader::Signals.
        signal.format = Integer<int>(rest, "format");
        if (!spf.empty()) {
            signal.samplesPerFrame = Integer<int>(spf, "samples per frame");
            if (signal.samplesPerFrame < 1)
                Bad("samples per frame", spf);
        }
        if (!skew.empty()) {
            signal.skew = Integer<int>(skew, "skew");
            if (signal.skew < 0)
                Bad("skew", skew);
        }
        if (!offset.empty()) {
            signal.byteOffset = Integer<std::int64_t>(offset, "byte offset");
            if (signal.byteOffset < 0)
                Bad("byte offset", offset);
        }
    }

    // gain[(baseline)][/units]; returns the baseline when given.
    std::optional<int> ParseGain(std::string_view text, WfdbSignalInfo& signal)
    {
        // The units are cut off first, at the first slash, so they may contain a slash themselves.
        // "200(1024)/mV" gives units mV, baseline 1024 and gain 200.
        std::string_view gain = text;
        std::optional<int> baseline;
        if (auto slash = gain.find('/'); slash != std::string_view::npos) {
            signal.units = std::string(gain.substr(slash + 1));
            if (signal.units.empty())
                Fail("empty units in '" + Echoed(text) + "'");
            gain = gain.substr(0, slash);
        }
        if (auto paren = gain.find('('); paren != std::string_view::npos) {
            if (gain.back() != ')')
                Bad("gain", text);
            baseline = Integer<int>(gain.substr(paren + 1, gain.size() - paren - 2), "baseline");
            gain = gain.substr(0, paren);
        }
        double value = 0.0;
        if (!ParseFinite(gain, value))
            Bad("gain", gain);
        // A negative gain is kept and inverts the signal; only 0, by which samples could not be
        // divided, is replaced.
        signal.gain = value == 0.0 ? kDefaultGain : value;
        return baseline;
    }

    fs::path file_;
    // The line being parsed, counted from 1; 0 when an error concerns the whole header.
    std::size_t line_ = 0;
};

// BytesFor and SamplesIn count one byte per sample for every format other than 16 and 212, so
// their results hold only for formats that pass this test.
bool IsSupportedFormat(int format) { return format == 16 || format == 212 || format == 80; }

// Such a signal has no samples to read. Its channel keeps its place in the block and is filled
// with NaN.
bool IsNullSignal(const WfdbSignalInfo& signal) { return signal.fileName == "~" || signal.format == 0; }

// Bytes that `samples` interleaved samples of a format occupy; nothing when that does not fit in 64 bits.
std::optional<std::int64_t> BytesFor(int format, std::int64_t samples)
{
    std::int64_t bytes = 0;
    switch (format) {
    case 16:
        if (__builtin_mul_overflow(samples, 2, &bytes))
            return std::nullopt;
        return bytes;
    case 212:
        // Format 212 packs two samples into three bytes. The added 1 rounds an odd count up: 4
        // samples take 6 bytes, 3 samples take (9 + 1) / 2 = 5.
        if (__builtin_mul_overflow(samples, 3, &bytes) || __builtin_add_overflow(bytes, 1, &bytes))
            return std::nullopt;
        return bytes / 2;
    default: return samples;
    }
}

// Whole samples held in `bytes` bytes of a format.
std::int64_t SamplesIn(int format, std::int64_t bytes)
{
    switch (format) {
    case 16: return bytes / 2;
    // Two bytes left after the whole triples hold one more sample, a single one holds none: 5
    // bytes give 3 samples, 4 bytes give 2.
    case 212: return bytes / 3 * 2 + (bytes % 3 == 2 ? 1 : 0);
    default: return bytes;
    }
}

std::string SignalName(const std::vector<WfdbSignalInfo>& signals, std::size_t i)
{
    // Signals are numbered from 1 in messages, while the index counts from 0.
    std::string name = "signal " + std::to_string(i + 1);
    if (!signals[i].description.empty())
        name += " (" + Echoed(signals[i].description) + ")";
    return name;
}

// Refuses a gain that turns a valid raw value of the signal's format into a value beyond the float range
// (an infinite sample): the largest |raw - baseline| over the valid raw values, over |gain|.
void CheckGain(const fs::path& headerPath, const std::vector<WfdbSignalInfo>& signals, std::size_t i)
{
    const WfdbSignalInfo& info = signals[i];
    // The format's largest valid raw value; its negative is the least (the one below is the invalid value).
    const double largestRaw = -WfdbInvalidValue(info.format) - 1.0;
    // The distance from the baseline is greatest at one end of the raw range, so two values are
    // enough. Format 212 with baseline 1024 gives |2047 - 1024| = 1023 and |-2047 - 1024| = 3071,
    // so 3071 is used.
    const double largest = std::max(std::abs(largestRaw - info.baseline), std::abs(-largestRaw - info.baseline));
    if (largest / std::abs(info.gain) <= std::numeric_limits<float>::max())
        return;
    // to_chars writes the shortest exact form with an exponent where needed; std::to_string would
    // show a gain this small as 0.000000.
    char gain[32];
    const auto end = std::to_chars(gain, gain + sizeof gain, info.gain).ptr;
    throw RecordingError(headerPath, SignalName(signals, i) + ": the gain " + std::string(gain, end) + " (per " +
                                         Echoed(info.units) + ") is too small: a raw value " +
                                         std::to_string(static_cast<long long>(largest)) +
                                         " from the baseline of format " + std::to_string(info.format) +
                                         " would give a sample too large in magnitude");
}

// Where signal `index` of `stride` interleaved signals lies in its file, and its calibration.
SignalLayout LayoutOf(const WfdbSignalInfo& info, std::size_t stride, std::size_t index)
{
    // Stride and index count within the signals of one file, not within the whole record.
    SignalLayout layout;
    layout.format = info.format;
    layout.stride = static_cast<int>(stride);
    layout.index = static_cast<int>(index);
    layout.skew = info.skew;
    layout.byteOffset = info.byteOffset;
    layout.gain = info.gain;
    layout.baseline = info.baseline;
    return layout;
}

std::wstring ChannelTitle(const WfdbSignalInfo& info, std::size_t index)
{
    if (info.description.empty())
        return L"Ch " + std::to_wstring(index + 1);
    return platform::Utf8ToWide(info.description);
}

// Sets everything but the samples. The caller then fills either the samples in memory or the
// stored signal, which is read on demand.
Channel MakeChannel(const WfdbSignalInfo& info, std::size_t index)
{
    Channel channel;
    channel.title = ChannelTitle(info, index);
    channel.units = platform::Utf8ToWide(info.units);
    channel.calibration.gain = info.gain;
    channel.calibration.baseline = info.baseline;
    return channel;
}

// One record being read: where its files come from, the files read so far and the samples they take.
class RecordReader {
public:
    explicit RecordReader(const WfdbReadOptions& options)
        : readFile_(options.readFile), limit_(options.sampleByteLimit > 0 ? options.sampleByteLimit : SampleMemoryLimit()),
          files_(options.filesRead)
    {
        // Must come before the default reader is set below, since afterwards readFile_ is no
        // longer empty. With a reader supplied by the caller no cache is made even if on-demand
        // reading is asked for, because a SignalFile opens its path itself and would bypass that
        // reader.
        if (options.samplesOnDemand && !readFile_)
            cache_ = std::make_shared<SampleCache>(kRecordingCacheChunks);
        if (!readFile_) {
            // A local copy, so that the stored function does not refer to this object.
            const std::uint64_t limit = limit_;
            readFile_ = [limit](const fs::path& path) { return ReadRecordingFile(path, limit); };
        }
    }

    // The path is listed before the read, so a file that cannot be read appears in the caller's
    // list too.
    std::string Read(const fs::path& path)
    {
        if (files_ != nullptr)
            files_->push_back(path);
        return readFile_(path);
    }

    WfdbHeader Header(const fs::path& path) { return ParseWfdbHeader(Read(path), path); }

    // Opens a signal file to read on demand.
    std::shared_ptr<const SignalFile> Open(const fs::path& path)
    {
        // Listed like the files read into memory. The result is shared by all signals interleaved
        // in the file.
        if (files_ != nullptr)
            files_->push_back(path);
        return std::make_shared<const SignalFile>(path);
    }

    // The cache doubles as the mode: it exists exactly when signals are read on demand.
    bool OnDemand() const { return cache_ != nullptr; }

    // Takes `frames` frames of `signals` values from the budget; RecordingError on file when they exceed it.
    void TakeSamples(const fs::path& file, std::int64_t frames, std::size_t signals)
    {
        // The total runs over all blocks of the record, so many small segments are limited like
        // one large block. If the product or the sum overflows, the largest value goes into the
        // check instead of a small wrapped one.
        std::uint64_t values = 0;
        std::uint64_t total = 0;
        if (__builtin_mul_overflow(static_cast<std::uint64_t>(frames), static_cast<std::uint64_t>(signals), &values) ||
            __builtin_add_overflow(values, taken_, &total))
            total = std::numeric_limits<std::uint64_t>::max();
        CheckSampleMemory(file, total, limit_);
        taken_ = total;
    }

    Block Signals(const WfdbHeader& header, const fs::path& headerPath, std::int64_t expectedLength);
    Recording MultiSegment(const WfdbHeader& header, const fs::path& headerPath);

private:
    std::function<std::string(const fs::path&)> readFile_;
    std::uint64_t limit_;
    std::uint64_t taken_ = 0; // float values of the blocks read so far
    // The caller's list, not owned; null when the caller does not ask for it.
    std::vector<fs::path>* files_;
    // Decoded chunks of the record's signals when they are read on demand; null when read into memory.
    std::shared_ptr<SampleCache> cache_;
};

// Reads the signals of a single-segment record into one block; `headerPath` names its header for errors.
Block RecordReader::Signals(const WfdbHeader& header, const fs::path& headerPath, std::int64_t expectedLength)
{
    // An expectedLength above 0, the length from a segment list, takes precedence over the
    // header's own count. When both are 0 the length is derived from the file sizes.
    const fs::path dir = headerPath.parent_path();
    const auto& signals = header.signals;
    // A block too long to analyse is refused before a file is opened or a sample allocated.
    if (const std::int64_t declared = expectedLength > 0 ? expectedLength : header.sampleCount;
        static_cast<std::uint64_t>(declared) > kMaxBlockSamples)
        throw RecordingError(headerPath, "the record holds " +
                                             BlockTooLongText(static_cast<std::uint64_t>(declared),
                                                              header.samplingFrequency));
    // All signals are checked before the first file is opened, so an unsupported format in the
    // last one costs no reading. Signals without a file are passed over, as their format means
    // nothing.
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const auto& info = signals[i];
        if (IsNullSignal(info))
            continue;
        if (!IsSupportedFormat(info.format))
            throw RecordingError(headerPath, SignalName(signals, i) + ": format " + std::to_string(info.format) +
                                                 " is not supported (only 16, 212 and 80)");
        if (info.samplesPerFrame != 1)
            throw RecordingError(headerPath, SignalName(signals, i) + ": " + std::to_string(info.samplesPerFrame) +
                                                 " samples per frame are not supported (only 1)");
        CheckGain(headerPath, signals, i);
    }

    // Consecutive signals in the same file form a group, interleaved frame by frame.
    struct Group {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    std::vector<Group> groups;
    // The file names that have already started a group. For files a, a, b the groups are {0, 2}
    // and {2, 1}; for a, b, a the second a is refused, because the stride is the size of one group
    // and would be too small for that file.
    std::map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        if (!groups.empty() && signals[i].fileName == signals[groups.back().first].fileName) {
            ++groups.back().count;
            continue;
        }
        if (!IsNullSignal(signals[i]) && !seen.emplace(signals[i].fileName, i).second)
            throw RecordingError(headerPath, "signal file '" + Echoed(signals[i].fileName) +
                                                 "' is listed for signals that are not adjacent");
        groups.push_back({i, 1});
    }

    // One entry per group, with either the contents or the open-on-read file filled in. Size()
    // hides the difference from the checks below; entries of groups without a file stay empty.
    struct Loaded {
        std::string data;                       // the file, when read into memory
        std::shared_ptr<const SignalFile> file; // the file, when read on demand
        fs::path path;
        std::int64_t Size() const { return file ? file->Size() : static_cast<std::int64_t>(data.size()); }
    };
    std::vector<Loaded> loaded(groups.size());
    std::int64_t length = expectedLength > 0 ? expectedLength : header.sampleCount;
    // -1 until a file has given its number of frames, which may be 0.
    std::int64_t derived = -1;
    std::size_t derivedFrom = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& info = signals[groups[g].first];
        if (IsNullSignal(info))
            continue;
        // One format serves for a whole group: the sizes and the steps from frame to frame are
        // worked out as if all its samples were equally wide.
        for (std::size_t j = 1; j < groups[g].count; ++j) {
            const auto& other = signals[groups[g].first + j];
            if (other.format != info.format)
                throw RecordingError(headerPath, "signals in '" + Echoed(info.fileName) +
                                                     "' have different formats (" + std::to_string(info.format) +
                                                     " and " + std::to_string(other.format) + ")");
        }
        auto& l = loaded[g];
        l.path = dir / info.fileName;
        if (OnDemand())
            l.file = Open(l.path);
        else
            l.data = Read(l.path);
        const std::int64_t size = l.Size();
        const auto k = static_cast<std::int64_t>(groups[g].count);
        // With a stated length the file may be longer than needed; whether it is long enough is
        // checked further down.
        if (length > 0)
            continue;
        // Without a stated length the first signal of the file sets it.
        if (size < info.byteOffset)
            throw RecordingError(l.path, "file has " + std::to_string(size) + " bytes, less than the byte offset " +
                                             std::to_string(info.byteOffset) + " of " +
                                             SignalName(signals, groups[g].first));
        // Nine bytes of format 212 with two signals hold 6 samples, which makes 3 frames.
        const std::int64_t frames = SamplesIn(info.format, size - info.byteOffset) / k;
        // Converting the frames back to bytes reveals a remainder: 10 bytes of format 16 with two
        // signals hold 5 samples, so 2 frames, which take 8 bytes and not 10.
        if (info.byteOffset + *BytesFor(info.format, frames * k) != size)
            throw RecordingError(l.path, "file has " + std::to_string(size) +
                                             " bytes, not a whole number of frames of " + std::to_string(k) +
                                             (k == 1 ? " signal" : " signals"));
        // With no stated length there is nothing to choose between two files that disagree, so the
        // record is refused.
        if (derived >= 0 && derived != frames)
            throw RecordingError(headerPath, "signal files hold different numbers of samples ('" +
                                                 Echoed(signals[derivedFrom].fileName) + "' " +
                                                 std::to_string(derived) + ", '" + Echoed(info.fileName) + "' " +
                                                 std::to_string(frames) + ")");
        derived = frames;
        derivedFrom = groups[g].first;
    }
    // Also covers a record in which no signal has a file: derived is still -1 and the length
    // becomes 0.
    if (length <= 0)
        length = std::max<std::int64_t>(derived, 0);
    // The same limit as at the top, repeated because the length may have come from the files in
    // the meantime.
    if (static_cast<std::uint64_t>(length) > kMaxBlockSamples)
        throw RecordingError(headerPath, "the record's signal files hold " +
                                             BlockTooLongText(static_cast<std::uint64_t>(length),
                                                              header.samplingFrequency));

    // Every signal, bounded by its own byte offset and its file's size, must hold the whole length.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto& l = loaded[g];
        const std::int64_t size = l.Size();
        const auto k = static_cast<std::int64_t>(groups[g].count);
        // Checked signal by signal because signals of one group may state different byte offsets.
        // Passing this also means the offset lies within the file, which the decoding below needs
        // for its pointer and its sample count.
        for (std::size_t j = 0; j < groups[g].count; ++j) {
            const std::size_t i = groups[g].first + j;
            const auto& info = signals[i];
            if (IsNullSignal(info))
                continue;
            std::int64_t values = 0;
            std::optional<std::int64_t> bytes;
            // An overflow here leaves bytes empty and ends in the same error as one in BytesFor or
            // in adding the offset. For 1000 samples of two signals in format 212 the need is 2000
            // values, or 3000 bytes, plus the offset. Skew is not included: samples it moves past
            // the end of the file decode as NaN.
            if (!__builtin_mul_overflow(length, k, &values))
                bytes = BytesFor(info.format, values);
            std::int64_t needed = 0;
            if (!bytes || __builtin_add_overflow(*bytes, info.byteOffset, &needed))
                throw RecordingError(headerPath, "sample count " + std::to_string(length) + " is too large for " +
                                                     SignalName(signals, i));
            if (size < needed)
                throw RecordingError(l.path, SignalName(signals, i) + " cannot be read: the file has " +
                                                 std::to_string(size) + " bytes, " + std::to_string(needed) +
                                                 " needed for " + std::to_string(length) + " samples of " +
                                                 std::to_string(k) + (k == 1 ? " signal" : " signals") +
                                                 " after the byte offset " + std::to_string(info.byteOffset));
        }
    }
    // Samples read on demand take no memory; signals without a file are held as invalid samples.
    TakeSamples(headerPath, length,
                OnDemand() ? static_cast<std::size_t>(std::count_if(signals.begin(), signals.end(), IsNullSignal))
                           : signals.size());

    // Signal i's sum of raw values against the header's checksum.
    auto CheckSum = [&](std::size_t i, int sum) {
        // Dereferences the checksum, so it may be called only for signals whose header line gives
        // one.
        if (*signals[i].checksum != sum)
            throw RecordingError(dir / signals[i].fileName, SignalName(signals, i) + ": checksum " +
                                                                std::to_string(sum) + ", the header says " +
                                                                std::to_string(*signals[i].checksum));
    };
    std::vector<std::size_t> toCheck; // signals read on demand whose checksum the header gives
    std::vector<const StoredSignal*> storedToCheck; // and their samples
    Block block;
    block.sampleInterval = 1.0 / header.samplingFrequency;
    block.channels.resize(signals.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t j = 0; j < groups[g].count; ++j) {
            const std::size_t i = groups[g].first + j;
            const auto& info = signals[i];
            Channel& channel = block.channels[i];
            channel = MakeChannel(info, i);
            if (IsNullSignal(info)) {
                // NaN marks the samples as invalid while keeping this channel as long as the
                // others.
                channel.samples.assign(static_cast<std::size_t>(length), std::numeric_limits<float>::quiet_NaN());
                continue;
            }
            const auto& l = loaded[g];
            // Counts to the end of the file, which can be more than length times the stride. A
            // skewed signal reads into that extra part.
            const std::int64_t available = SamplesIn(info.format, l.Size() - info.byteOffset);
            const SignalLayout layout = LayoutOf(info, groups[g].count, j);
            // A checksum of 0 is treated as not given, and one without a sample count in the same
            // header is not compared.
            const bool checked = info.checksum && *info.checksum != 0 && header.sampleCount > 0;
            if (OnDemand()) {
                auto stored = std::make_shared<const StoredSignal>(l.file, layout, available, length, cache_);
                if (checked) {
                    toCheck.push_back(i);
                    // A plain pointer is enough: the signal moves into the block's channel just
                    // below and stays there until the sums have been compared.
                    storedToCheck.push_back(stored.get());
                }
                channel.stored = std::move(stored);
                continue;
            }
            // Starts at the signal's own byte offset, so interleaved sample 0 is the first one
            // after it.
            const auto* data = reinterpret_cast<const unsigned char*>(l.data.data()) + info.byteOffset;
            channel.samples.resize(static_cast<std::size_t>(length));
            // Skew counts whole frames: with skew 2, stride 3 and index 1 the first sample is 2 *
            // 3 + 1 = 7, followed by 10 and 13. The cast makes the product 64 bits wide.
            const std::int64_t first = static_cast<std::int64_t>(info.skew) * layout.stride + layout.index;
            const int sum =
                WfdbChecksum(DecodeWfdbSamples(data, 0, first, length, available, layout, channel.samples.data()));
            if (checked)
                CheckSum(i, sum);
        }
    }
    // Signals read on demand are summed in one pass over their files, on worker threads.
    const std::vector<std::optional<int>> sums = Checksums(storedToCheck);
    // Entry k of the sums belongs to entry k of both lists, which were filled together. They are
    // empty when the samples were read into memory, since those sums were compared in the loop
    // above.
    for (std::size_t k = 0; k < toCheck.size(); ++k) {
        if (!sums[k])
            throw RecordingError(storedToCheck[k]->Path(), SignalName(signals, toCheck[k]) +
                                                        " cannot be read: the file changed while it was being read");
        CheckSum(toCheck[k], *sums[k]);
    }
    return block;
}

double StartDateTime(const WfdbHeader& header)
{
    // Without a date the result is 0 even when the header gives a time of day. With 02/01/1970 and
    // 1:00:00 it is 86400 + 3600 = 90000.
    if (!header.baseDate)
        return 0.0;
    return *header.baseDate + header.baseTime.value_or(0.0);
}

Recording RecordReader::MultiSegment(const WfdbHeader& header, const fs::path& headerPath)
{
    Recording recording;
    recording.name = platform::Utf8ToWide(header.recordName);
    recording.sourcePath = headerPath.wstring();
    recording.startDateTime = StartDateTime(header);

    const fs::path dir = headerPath.parent_path();
    std::vector<WfdbSignalInfo> layout; // signals of the whole record
    bool haveLayout = false;
    // Frames of the record before the current segment, gaps included; it gives each block its
    // start time.
    std::int64_t start = 0;
    for (std::size_t s = 0; s < header.segments.size(); ++s) {
        const auto& segment = header.segments[s];
        std::int64_t end = 0;
        if (__builtin_add_overflow(start, segment.sampleCount, &end))
            throw RecordingError(headerPath, "segment " + std::to_string(s + 1) + " ('" + Echoed(segment.name) +
                                                 "'): the record's length up to its end is too large (" +
                                                 std::to_string(start) + " + " +
                                                 std::to_string(segment.sampleCount) + " samples)");
        // A gap adds to the time but makes no block, so it shows as a distance between the start
        // times of its neighbours.
        if (segment.name == "~") {
            start = end;
            continue;
        }
        const fs::path segmentPath = dir / (segment.name + ".hea");
        WfdbHeader part = Header(segmentPath);
        // Refused here because Signals reads signal lines only, and a header with segments has
        // none.
        if (part.IsMultiSegment())
            throw RecordingError(segmentPath, "a segment cannot itself have segments");
        // A first segment of length 0 lists the signals of the whole record. No signal file is
        // opened for it, and the time does not advance.
        if (s == 0 && segment.sampleCount == 0) {
            layout = part.signals;
            haveLayout = true;
            continue;
        }
        // Any later segment of length 0 gives no block, though its header has been read and must
        // be valid.
        if (segment.sampleCount == 0)
            continue;
        // A count of 0 means that the segment's header does not state one; the length in the
        // record's list is then used.
        if (part.sampleCount > 0 && part.sampleCount != segment.sampleCount)
            throw RecordingError(segmentPath, "segment has " + std::to_string(part.sampleCount) + " samples, '" +
                                                  headerPath.filename().string() + "' lists " +
                                                  std::to_string(segment.sampleCount));
        // The tolerance is relative, 3.6e-7 Hz at 360 Hz, so that rounding in the written numbers
        // is accepted. Block times are computed with the record's frequency, so a real difference
        // would misplace samples.
        if (std::abs(part.samplingFrequency - header.samplingFrequency) > 1e-9 * header.samplingFrequency)
            throw RecordingError(segmentPath, "segment sampled at " + std::to_string(part.samplingFrequency) +
                                                  " Hz, the record at " +
                                                  std::to_string(header.samplingFrequency) + " Hz");
        Block block = Signals(part, segmentPath, segment.sampleCount);
        // After 3600 frames at 360 Hz a block starts at 10 seconds.
        block.startTime = static_cast<double>(start) / header.samplingFrequency;
        if (!haveLayout) {
            // Fixed layout: every segment has the signals of the first.
            layout = part.signals;
            haveLayout = true;
        }
        // Number, order and descriptions must all agree for the block to keep its channels as they
        // are. Otherwise they are rearranged, and since Signals has already charged the budget for
        // the segment's own signals, just the surplus of the layout is added.
        if (!layout.empty() && (layout.size() != part.signals.size() ||
                                !std::equal(layout.begin(), layout.end(), part.signals.begin(),
                                            [](const auto& a, const auto& b) { return a.description == b.description; }))) {
            // Variable layout: place each of the segment's signals at the layout signal of its description.
            if (layout.size() > part.signals.size())
                TakeSamples(segmentPath, segment.sampleCount, layout.size() - part.signals.size());
            // Built beside the old channels, because samples are moved across in layout order.
            // Segment signals that no layout entry matches go away when the old list is replaced.
            std::vector<Channel> channels(layout.size());
            for (std::size_t i = 0; i < layout.size(); ++i) {
                channels[i] = MakeChannel(layout[i], i);
                auto found = std::find_if(part.signals.begin(), part.signals.end(),
                                          [&](const auto& p) { return p.description == layout[i].description; });
                // An empty description identifies no signal, so such a layout entry is filled with
                // NaN even if the segment has an unnamed signal too.
                if (found != part.signals.end() && !layout[i].description.empty()) {
                    Channel& from = block.channels[static_cast<std::size_t>(found - part.signals.begin())];
                    // Whichever of the two holds the samples is moved; the other is empty, so both
                    // reading modes are covered.
                    channels[i].samples = std::move(from.samples);
                    channels[i].stored = std::move(from.stored);
                } else {
                    channels[i].samples.assign(static_cast<std::size_t>(segment.sampleCount),
                                               std::numeric_limits<float>::quiet_NaN());
                }
            }
            block.channels = std::move(channels);
        }
        // Compared after the rearrangement, so every block of the recording ends up with the
        // number of channels the record line announces.
        if (static_cast<int>(block.channels.size()) != header.signalCount)
            throw RecordingError(segmentPath, "segment has " + std::to_string(block.channels.size()) +
                                                  " signals, the record " + std::to_string(header.signalCount));
        recording.blocks.push_back(std::move(block));
        start = end;
    }
    return recording;
}

} // namespace

// The path serves for error messages alone; nothing is read from it, so text from any source can
// be parsed.
WfdbHeader ParseWfdbHeader(std::string_view text, const fs::path& fileForErrors)
{
    return HeaderParser(fileForErrors).Parse(text);
}

WfdbHeader ReadWfdbHeader(const fs::path& headerPath)
{
    // Reads the header file under the default memory limit; no signal file is opened.
    return ParseWfdbHeader(ReadRecordingFile(headerPath, SampleMemoryLimit()), headerPath);
}

fs::path WfdbHeaderPath(const fs::path& recordPath)
{
    // The extension is lowered for the comparison only, and a path such as "rec.HEA" is returned
    // as it was given.
    std::string extension = recordPath.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".hea")
        return recordPath;
    fs::path header = recordPath;
    // Appends instead of replacing an extension, so a record name with a dot stays whole: "rec.v2"
    // becomes "rec.v2.hea".
    header += ".hea";
    return header;
}

Recording ReadWfdbRecord(const fs::path& recordPath, const WfdbReadOptions& options)
{
    // One reader serves the whole record, so its segments draw on one budget and one cache.
    // Signals read on demand share ownership of the cache, which therefore outlives the reader.
    RecordReader reader(options);
    const fs::path headerPath = WfdbHeaderPath(recordPath);
    WfdbHeader header = reader.Header(headerPath);
    Recording recording;
    if (header.IsMultiSegment()) {
        recording = reader.MultiSegment(header, headerPath);
    } else {
        recording.name = platform::Utf8ToWide(header.recordName);
        recording.sourcePath = headerPath.wstring();
        recording.startDateTime = StartDateTime(header);
        // The 0 means that no segment list states a length, so the header's count or the file
        // sizes decide. The block keeps its default start time.
        recording.blocks.push_back(reader.Signals(header, headerPath, 0));
    }
    return recording;
}

} // namespace hostrec
