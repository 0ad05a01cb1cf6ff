#include "host/recording/CsvRecording.h"

#include "host/recording/RecordingFile.h"
#include "platform/win32/CodePage.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

namespace hostrec {

namespace fs = std::filesystem;

namespace {

constexpr double kTimeTolerance = 1e-6; // relative deviation of a time step from the block's interval
constexpr std::size_t kWindowBytes = std::size_t{8} << 20;     // of the file, read on threads in one go
constexpr std::size_t kShareBufferBytes = std::size_t{128} << 10; // each thread's buffer of the file
constexpr std::size_t kRefillBytes = std::size_t{4} << 10;     // left in a thread's buffer when it reads on
constexpr std::size_t kRetryBytes = std::size_t{1} << 20;      // read in order after rows the threads left
constexpr std::size_t kParseThreads = 8;
constexpr std::size_t kSharesPerThread = 4; // of a window

CsvLimits limits; // what ScopedCsvLimits sets

// The first line end (LF or CR) in [p, end), or null.
inline const char* FindLineEnd(const char* p, const char* end)
{
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) <= '\r' && (*p == '\n' || *p == '\r'))
            return p;
    return nullptr;
}

// How far the difference of two times may be off by their rounding to doubles (and by their unit's scale): a
// few units in the last place of the larger, about a microsecond at epoch times of 1.7e9 s and nothing that
// counts for times from 0.
double TimeRounding(double a, double b)
{
    return 4.0 * std::numeric_limits<double>::epsilon() * std::max(std::abs(a), std::abs(b));
}

// Whether the step from time `before` to `time` is the reference step: within the relative tolerance and
// the times' rounding.
bool SameStep(double step, double reference, double time, double before)
{
    return std::abs(step - reference) <= kTimeTolerance * reference + TimeRounding(time, before);
}

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

const char* ParseGeneralNumber(const char* p, const char* end, double& value);

// ParsePlainNumber: the common field, a sign and up to 7 digits with or without a point, read without
// checks for the end when at least 40 bytes of text follow p (the field reads at most 19). Anything else
// goes to ParseGeneralNumber.
inline const char* ParseShortNumber(const char* p, const char* end, double& value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    if (end - p < 40)
        return ParseGeneralNumber(p, end, value);
    const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    const bool negative = *p == '-';
    const char* q = p + (negative ? 1 : 0);
    std::uint32_t mantissa = 0;
    int count = 0; // digits
    for (; count < 8 && digit(*q) < 10; ++count)
        mantissa = mantissa * 10 + digit(*q++);
    int fraction = 0;
    if (*q == '.') {
        ++q;
        for (; count < 8 && digit(*q) < 10; ++count, ++fraction)
            mantissa = mantissa * 10 + digit(*q++);
    }
    if (count == 0 || count == 8 || (*q | 0x20) == 'e')
        return ParseGeneralNumber(p, end, value);
    // At most 7 digits: the mantissa and the power of ten are exact, the one division rounds correctly.
    const double magnitude = static_cast<double>(mantissa) / kPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return q;
}

// A few threads kept while one file is read, each running its part of every job given to Run; the calling
// thread runs part 0. When a thread cannot be started there are fewer parts.
class Crew {
public:
    explicit Crew(std::size_t parts)
    {
        try {
            for (std::size_t part = 1; part < parts; ++part)
                threads_.emplace_back([this, part](std::stop_token stop) { Serve(stop, part); });
        } catch (const std::system_error&) {
        }
    }

    std::size_t Size() const noexcept { return threads_.size() + 1; }

    // work(part) for every part, each on its thread; returns when all are done.
    template <typename Work> void Run(const Work& work)
    {
        static_assert(std::is_nothrow_invocable_v<const Work&, std::size_t>, "a part must not throw");
        {
            std::lock_guard lock(mutex_);
            work_ = &work;
            call_ = [](const void* w, std::size_t part) { (*static_cast<const Work*>(w))(part); };
            pending_ = threads_.size();
            ++job_;
        }
        wake_.notify_all();
        work(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Serve(std::stop_token stop, std::size_t part)
    {
        std::uint64_t seen = 0;
        while (true) {
            const void* work = nullptr;
            void (*call)(const void*, std::size_t) = nullptr;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait(lock, stop, [&] { return job_ != seen; }))
                    return;
                seen = job_;
                work = work_;
                call = call_;
            }
            call(work, part);
            std::lock_guard lock(mutex_);
            if (--pending_ == 0)
                done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable done_;
    std::uint64_t job_ = 0; // counts the jobs given
    const void* work_ = nullptr;
    void (*call_)(const void*, std::size_t) = nullptr;
    std::size_t pending_ = 0; // parts of the job not done
    std::vector<std::jthread> threads_; // last: they stop and are joined before the rest goes
};

class CsvParser {
public:
    CsvParser(const fs::path& file, double sampleInterval)
        : file_(file), defaultInterval_(sampleInterval), limits_(limits)
    {
    }

    bool HasTimeColumn() const noexcept { return hasTime_; }

    // Whether the next row would belong to a block: ReadPlainRowsInParallel may then read on.
    bool InBlock() const noexcept { return inBlock_; }

    Recording Parse(std::string_view text)
    {
        Start();
        Feed(text, true);
        return Finish();
    }

    void Start()
    {
        if (!(defaultInterval_ > 0.0) || !std::isfinite(defaultInterval_))
            throw RecordingError(file_, "sample interval " + std::to_string(defaultInterval_) + " is not positive");
        recording_.name = file_.stem().wstring();
        recording_.sourcePath = file_.wstring();
    }

    // Reads the lines of text: every line when it is the file's last piece, else up to the last line end.
    // Returns how many bytes were read; the rest must come again at the front of the next piece.
    std::size_t Feed(std::string_view text, bool last)
    {
        std::size_t pos = 0;
        if (!started_) {
            if (text.size() < 3 && !last)
                return 0;
            if (text.substr(0, 3) == "\xEF\xBB\xBF")
                pos = 3;
            started_ = true;
        }
        while (pos < text.size()) {
            if (inBlock_) {
                if (const std::size_t next = ParsePlainRow(text, pos, last); next != std::string_view::npos) {
                    blockBytes_ += next - pos;
                    pos = next;
                    ++line_;
                    continue;
                }
            }
            const std::size_t start = pos;
            const char* const eol = FindLineEnd(text.data() + pos, text.data() + text.size());
            const std::size_t lineEnd = eol == nullptr ? text.size() : static_cast<std::size_t>(eol - text.data());
            if (lineEnd - pos > limits_.lineBytes)
                RefuseLongLine();
            // A CR that ends the text may be the first half of a CRLF.
            if ((eol == nullptr || (*eol == '\r' && lineEnd + 1 == text.size())) && !last)
                break;
            std::string_view line = text.substr(pos, lineEnd - pos);
            pos = eol == nullptr ? text.size() : lineEnd + LineEndBytes(text, lineEnd);
            ++line_;
            if (Trim(line).empty()) {
                if (inBlock_)
                    FinishBlock(recording_);
                inBlock_ = false;
                continue;
            }
            if (!haveHeader_) {
                ParseHeader(line);
                haveHeader_ = true;
                continue;
            }
            if (!inBlock_) {
                StartBlock();
                inBlock_ = true;
            }
            ParseRow(line);
            blockBytes_ += pos - start;
        }
        return pos;
    }

    // The line being read is longer than a line may be.
    [[noreturn]] void RefuseLongLine() const
    {
        throw RecordingError(file_, line_ + 1,
                             "the line is longer than the " + std::to_string(limits_.lineBytes) + " bytes a line may have");
    }

    std::size_t LineBytesLimit() const noexcept { return limits_.lineBytes; }
    const fs::path& File() const noexcept { return file_; }
    std::size_t ParallelBytes() const noexcept { return limits_.parallelBytes; }

    Recording Finish()
    {
        if (!haveHeader_)
            throw RecordingError(file_, "the file is empty");
        if (inBlock_)
            FinishBlock(recording_);
        if (recording_.blocks.empty())
            throw RecordingError(file_, "no data rows after the header");
        return std::move(recording_);
    }

private:
    struct Share;
    struct Hand;

    [[noreturn]] void Fail(const std::string& problem) const { throw RecordingError(file_, line_, problem); }

    // The bytes of the line end at text[at] (LF, CR or CRLF).
    static std::size_t LineEndBytes(std::string_view text, std::size_t at)
    {
        return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }

    // Splits a row into fields, removing quotes; views point into `line` or `quoted_`. Keeps at most `keep`
    // fields (a row of more is refused, and need not cost their memory); returns how many there are.
    std::size_t Split(std::string_view line, std::vector<std::string_view>& fields, std::size_t keep)
    {
        fields.clear();
        if (line.find('"') == std::string_view::npos) {
            std::size_t start = 0;
            std::size_t count = 0;
            while (true) {
                std::size_t at = line.find(separator_, start);
                if (++count <= keep)
                    fields.push_back(
                        Trim(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
                if (at == std::string_view::npos)
                    return count;
                start = at + 1;
            }
        }
        quoted_.clear();
        std::vector<std::pair<std::size_t, std::size_t>> spans; // into quoted_
        std::size_t i = 0;
        while (true) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t') && line[i] != separator_)
                ++i;
            std::size_t begin = quoted_.size();
            if (i < line.size() && line[i] == '"') {
                ++i;
                while (true) {
                    if (i >= line.size())
                        Fail("unterminated quote");
                    if (line[i] == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            quoted_.push_back('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    quoted_.push_back(line[i++]);
                }
                while (i < line.size() && (line[i] == ' ' || line[i] == '\t') && line[i] != separator_)
                    ++i;
                if (i < line.size() && line[i] != separator_)
                    Fail("text after a closing quote");
            } else {
                std::size_t at = line.find(separator_, i);
                std::string_view field = line.substr(i, at == std::string_view::npos ? std::string_view::npos : at - i);
                if (field.find('"') != std::string_view::npos)
                    Fail("quote inside an unquoted field");
                field = Trim(field);
                quoted_.append(field);
                i = at == std::string_view::npos ? line.size() : at;
            }
            spans.emplace_back(begin, quoted_.size() - begin);
            if (i >= line.size())
                break;
            ++i; // the separator
        }
        for (const auto& [b, n] : spans) {
            if (fields.size() == keep)
                break;
            fields.push_back(std::string_view(quoted_).substr(b, n));
        }
        return spans.size();
    }

    // Chooses the separator; returns how many times the header holds it outside quotes.
    std::size_t ChooseSeparator(std::string_view header)
    {
        std::size_t counts[3] = {};
        const char candidates[3] = {',', ';', '\t'};
        bool inQuotes = false;
        for (char c : header) {
            if (c == '"')
                inQuotes = !inQuotes;
            for (int k = 0; k < 3 && !inQuotes; ++k)
                counts[k] += c == candidates[k];
        }
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (counts[k] > counts[best])
                best = k;
        separator_ = candidates[best];
        return counts[best];
    }

    // Splits "name (units)" or "name [units]".
    static std::pair<std::string_view, std::string_view> NameAndUnits(std::string_view field)
    {
        field = Trim(field);
        if (field.size() >= 2 && (field.back() == ')' || field.back() == ']')) {
            const char open = field.back() == ')' ? '(' : '[';
            const auto at = field.rfind(open);
            if (at != std::string_view::npos)
                return {Trim(field.substr(0, at)), Trim(field.substr(at + 1, field.size() - at - 2))};
        }
        return {field, {}};
    }

    void ParseHeader(std::string_view line)
    {
        // Bounded before a field is split off or a channel made for each.
        if (const std::size_t columns = ChooseSeparator(line) + 1; columns > kCsvMaxColumns)
            Fail("the header has " + std::to_string(columns) + " columns, more than the " +
                 std::to_string(kCsvMaxColumns) + " a recording may have");
        std::vector<std::string_view> fields;
        if (Split(line, fields, kCsvMaxColumns) > kCsvMaxColumns)
            Fail("the header has more than the " + std::to_string(kCsvMaxColumns) + " columns a recording may have");
        if (std::all_of(fields.begin(), fields.end(), [](std::string_view field) { return IsNumber(field); }))
            Fail("the first row must name the columns, but it holds only numbers");
        std::size_t first = 0;
        auto [name0, units0] = NameAndUnits(fields[0]);
        const std::string lower = Lower(name0);
        if (lower == "time" || lower == "t" || lower == "seconds" || lower == "sec") {
            const std::string unit = Lower(units0);
            if (unit.empty() || unit == "s" || unit == "sec")
                timeScale_ = 1.0;
            else if (unit == "ms")
                timeScale_ = 1e-3;
            else if (unit == "us" || unit == "\xC2\xB5s")
                timeScale_ = 1e-6;
            else if (unit == "min")
                timeScale_ = 60.0;
            else
                Fail("unknown time unit '" + Echoed(units0) + "'");
            hasTime_ = true;
            first = 1;
        }
        if (fields.size() == first)
            Fail("no signal columns in the header");
        columns_ = fields.size();
        for (std::size_t i = first; i < fields.size(); ++i) {
            auto [name, units] = NameAndUnits(fields[i]);
            Channel channel;
            channel.title = name.empty() ? L"Ch " + std::to_wstring(i - first + 1) : platform::Utf8ToWide(name);
            channel.units = platform::Utf8ToWide(units);
            templates_.push_back(std::move(channel));
        }
    }

    void StartBlock()
    {
        block_ = Block();
        block_.channels = templates_;
        times_.clear();
        blockLine_ = line_;
        blockBytes_ = 0;
        reserved_ = false;
    }

    enum class Parsed { Number, NotANumber, OutOfRange };

    // The field as a number: none, or one too large in magnitude for a double; one too small is 0.
    static Parsed ParseNumber(std::string_view field, double& value)
    {
        const char* begin = field.data();
        const char* end = field.data() + field.size();
        if (begin != end && *begin == '+') {
            ++begin;
            if (begin != end && *begin == '-') // from_chars would take the second sign
                return Parsed::NotANumber;
        }
        auto [ptr, ec] = std::from_chars(begin, end, value);
        if (field.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return Parsed::NotANumber;
        if (ec == std::errc())
            return Parsed::Number;
        if (!Underflows(begin, end))
            return Parsed::OutOfRange;
        value = *begin == '-' ? -0.0 : 0.0;
        return Parsed::Number;
    }

    // Whether a number that from_chars read whole but found out of range is too small for a double rather
    // than too large: the decimal exponent of its first significant digit is negative.
    static bool Underflows(const char* p, const char* end)
    {
        if (p < end && *p == '-')
            ++p;
        std::int64_t order = 0;
        bool point = false;
        bool significant = false;
        for (; p < end && *p != 'e' && *p != 'E'; ++p) {
            if (*p == '.') {
                point = true;
            } else if (significant) {
                order += point ? 0 : 1; // a digit before the point raises the order
            } else {
                significant = *p != '0';
                order -= point ? 1 : 0; // a zero after the point, or the first digit after zeros after it
            }
        }
        std::int64_t exponent = 0;
        if (p < end) { // the exponent: [+-]digits
            ++p;
            const bool minus = p < end && *p == '-';
            if (p < end && (*p == '-' || *p == '+'))
                ++p;
            for (; p < end; ++p)
                exponent = std::min<std::int64_t>(exponent * 10 + (*p - '0'), 1000000);
            exponent = minus ? -exponent : exponent;
        }
        return order + exponent < 0;
    }

    static bool IsNumber(std::string_view field)
    {
        double value = 0.0;
        return ParseNumber(field, value) != Parsed::NotANumber;
    }

    [[noreturn]] void BadField(std::size_t column, std::string_view field, const char* problem) const
    {
        const std::string name = column == 0 && hasTime_
                                     ? "time"
                                     : platform::WideToUtf8(templates_[column - (hasTime_ ? 1 : 0)].title);
        Fail("column " + std::to_string(column + 1) + " (" + Echoed(name) + "): '" + Echoed(field) + "' " + problem);
    }

    double Number(std::string_view field, std::size_t column)
    {
        double value = 0.0;
        switch (ParseNumber(field, value)) {
        case Parsed::NotANumber: BadField(column, field, "is not a number");
        case Parsed::OutOfRange: BadField(column, field, "is too large in magnitude for a number");
        case Parsed::Number: break;
        }
        return value;
    }

    // A sample: a number that a float holds (NaN, a missing value, passes; one too small for it is 0);
    // infinities and values beyond the float range would change the analysis, so they are refused.
    float Sample(std::string_view field, std::size_t column)
    {
        double value = 0.0;
        const Parsed parsed = ParseNumber(field, value);
        if (parsed == Parsed::NotANumber)
            BadField(column, field, "is not a number");
        if (parsed == Parsed::Number && std::isinf(value))
            BadField(column, field, "is not a finite number");
        if (parsed == Parsed::OutOfRange || std::abs(value) > std::numeric_limits<float>::max())
            BadField(column, field, "is too large in magnitude for a sample");
        return static_cast<float>(value);
    }

    // The common row at p: plain numbers, no quotes, nothing refused, up to its line's end. Its values go to
    // row (columns_ of them) and *t its time; returns where the next line begins, or null for a row that the
    // general path must read (and, if need be, refuse). Stores nothing else, so threads may share it.
    const char* ScanPlainRow(const char* p, const char* const end, bool last, double* row, double& t) const
    {
        const char separator = separator_;
        const bool tabIsBlank = separator != '\t';
        // Blanks are rare: one test of a byte sees that there are none.
        const auto skipBlanks = [end, tabIsBlank](const char* at) {
            while (at < end && static_cast<unsigned char>(*at) <= ' ' && (*at == ' ' || (*at == '\t' && tabIsBlank)))
                ++at;
            return at;
        };
        double most = 0.0; // the largest magnitude of a sample
        const std::size_t columns = columns_;
        for (std::size_t column = 0; column < columns; ++column) {
            p = ParseShortNumber(skipBlanks(p), end, row[column]);
            if (p == nullptr)
                return nullptr;
            p = skipBlanks(p);
            if (column + 1 < columns) {
                if (p == end || *p != separator)
                    return nullptr;
                ++p;
            }
            if (column > 0 || !hasTime_)
                most = std::max(most, std::abs(row[column]));
        }
        // The line's end: LF, CRLF or CR; at the end of the text only when it is the file's last piece (a
        // CR there may be the first half of a CRLF).
        const char* next = p;
        if (p == end || (*p == '\r' && p + 1 == end)) {
            if (!last)
                return nullptr;
            next = end;
        } else if (*p == '\n') {
            next = p + 1;
        } else if (*p == '\r') {
            next = p + (p[1] == '\n' ? 2 : 1);
        } else {
            return nullptr;
        }
        t = 0.0;
        if (hasTime_) {
            t = row[0] * timeScale_;
            if (!std::isfinite(t))
                return nullptr;
        }
        if (most > std::numeric_limits<float>::max())
            return nullptr;
        return next;
    }

    // ScanPlainRow at pos, its values appended to the block; npos, with nothing stored, when it is not taken.
    std::size_t ParsePlainRow(std::string_view text, std::size_t pos, bool last)
    {
        if (row_.size() != columns_)
            row_.resize(columns_);
        double t = 0.0;
        const char* const next = ScanPlainRow(text.data() + pos, text.data() + text.size(), last, row_.data(), t);
        // The general path refuses a line too long and a block's row beyond the most it may hold.
        if (next == nullptr || static_cast<std::size_t>(next - (text.data() + pos)) > limits_.lineBytes ||
            block_.channels.front().samples.size() >= limits_.blockRows)
            return std::string_view::npos;
        std::size_t column = 0;
        if (hasTime_) {
            times_.push_back(t);
            column = 1;
        }
        for (auto& channel : block_.channels)
            channel.samples.push_back(static_cast<float>(row_[column++]));
        return static_cast<std::size_t>(next - text.data());
    }

public:
    // The rows of the file from `offset`, a line start inside a block, read by ScanPlainRow on the crew's
    // threads straight into the block, a window of the file at a time. The window is cut into more shares
    // than there are threads, which take them in turn (a thread that starts late takes fewer): first the
    // lines of each share are counted, which places its rows, then each share is read with its thread's
    // buffer. Goes on until a row is not taken (the rows before it are stored, the ones after dropped) or
    // fewer than limits_.parallelBytes are left before fileEnd, or a window would take the block beyond the
    // rows it may hold (the reading in order then meets the row that passes); returns the offset of the
    // first row not read.
    std::uint64_t ReadPlainRowsInParallel(int fd, std::uint64_t offset, std::uint64_t fileEnd)
    {
        if (!crew_)
            crew_ = std::make_unique<Crew>(
                std::min<std::size_t>(kParseThreads, std::max(1u, std::thread::hardware_concurrency())));
        const std::size_t parts = crew_->Size();
        if (hands_.size() != parts) {
            hands_.resize(parts);
            for (Hand& hand : hands_) {
                hand.buffer = std::make_unique_for_overwrite<char[]>(kShareBufferBytes);
                hand.row.resize(columns_);
            }
            shares_.resize(parts * kSharesPerThread);
        }
        const std::size_t count = shares_.size();
        const std::size_t channels = block_.channels.size();
        // Bytes per line: of the block's rows so far, then of the window before.
        double perLine = static_cast<double>(blockBytes_) /
                         static_cast<double>(std::max<std::size_t>(block_.channels.front().samples.size(), 1));
        while (offset < fileEnd && fileEnd - offset >= limits_.parallelBytes) {
            const std::uint64_t window = std::min<std::uint64_t>(fileEnd - offset, kWindowBytes);
            for (std::size_t k = 0; k < count; ++k) {
                shares_[k].begin = offset + window * k / count;
                shares_[k].end = offset + window * (k + 1) / count;
            }
            // While the lines are counted, the channels get room for the rows the window likely holds, each
            // by a task of its own (the first touch of memory is the dear part), and, once in a block, room
            // without moving for the rows the rest of the file likely holds.
            const std::size_t first = block_.channels.front().samples.size();
            const auto likely = [perLine](std::uint64_t bytes) {
                return static_cast<std::size_t>(static_cast<double>(bytes) / std::max(perLine, 1.0));
            };
            const std::size_t guess = first + likely(window);
            const std::size_t room =
                reserved_ ? 0
                          : static_cast<std::size_t>(std::min<std::uint64_t>(
                                first + likely(fileEnd - offset) / 50 * 51 + 64, limits_.blockRows));
            reserved_ = true;
            const std::size_t sizing = channels + (hasTime_ ? 1 : 0);
            std::atomic<std::size_t> task{0};
            std::atomic<bool> outOfMemory{false};
            crew_->Run([&, fd, room, guess](std::size_t part) noexcept {
                for (std::size_t i = task++; i < sizing + count; i = task++) {
                    if (i >= sizing) {
                        CountLines(fd, shares_[i - sizing], i == sizing, hands_[part].buffer.get());
                        continue;
                    }
                    try {
                        auto size = [room, guess](auto& values) {
                            values.reserve(room);
                            values.resize(guess);
                        };
                        if (i < channels)
                            size(block_.channels[i].samples);
                        else
                            size(times_);
                    } catch (const std::exception&) { // out of memory
                        outOfMemory = true;
                    }
                }
            });
            if (outOfMemory)
                throw std::bad_alloc();
            std::size_t lines = 0;
            for (Share& share : shares_) {
                if (!share.counted) {
                    Resize(first);
                    return offset;
                }
                share.first = first + lines;
                lines += share.lines;
            }
            if (first + lines > limits_.blockRows) {
                Resize(first);
                return offset;
            }
            if (first + lines > guess)
                Resize(first + lines);
            perLine = static_cast<double>(window) / static_cast<double>(std::max<std::size_t>(lines, 1));
            out_.resize(channels);
            for (std::size_t c = 0; c < channels; ++c)
                out_[c] = block_.channels[c].samples.data();
            task = 0;
            crew_->Run([&, fd](std::size_t part) noexcept {
                for (std::size_t i = task++; i < count; i = task++)
                    ReadShare(fd, shares_[i], i == 0, hands_[part]);
            });
            std::size_t taken = 0;
            bool whole = true;
            for (const Share& share : shares_) {
                taken += share.taken;
                // A share that read no row stops where the one before it ended.
                if (share.whole || share.taken > 0)
                    offset = share.next;
                if (!share.whole) {
                    whole = false;
                    break;
                }
            }
            Resize(first + taken);
            line_ += taken;
            if (!whole)
                break;
        }
        return offset;
    }

private:
    // The block's rows: `rows` of them.
    void Resize(std::size_t rows)
    {
        for (auto& channel : block_.channels)
            channel.samples.resize(rows);
        if (hasTime_)
            times_.resize(rows);
    }

    // Counts the lines that start in [share.begin, share.end): those after a line end, and at begin
    // itself for the first share unless it is empty (begin is then a line start). A line end is an LF, or
    // a CR that no LF follows: each byte is looked at with the one after it.
    static void CountLines(int fd, Share& share, bool first, char* buffer) noexcept
    {
        share.counted = false;
        share.lines = first && share.begin < share.end ? 1 : 0;
        std::uint64_t at = share.begin - 1 + (first ? 1 : 0);
        const std::uint64_t stop = share.end - 1;
        while (at < stop) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(stop - at, kShareBufferBytes - 1)) + 1;
            const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 1)
                return; // the rows here are left to the reading in order, which reports a failure
            share.lines += LineEnds(buffer, static_cast<std::size_t>(n) - 1);
            at += static_cast<std::uint64_t>(n) - 1;
        }
        share.counted = true;
    }

    // The count of line ends in text[0, size): each LF, and each CR whose next byte (text[size] for the
    // last) is no LF; eight bytes at a time.
    static std::size_t LineEnds(const char* text, std::size_t size) noexcept
    {
        static_assert(std::endian::native == std::endian::little, "a word's first byte is its lowest");
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        // The high bit of each byte of w that is c, exactly (no carry between bytes).
        const auto bytesOf = [](std::uint64_t w, char c) {
            const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
            return ~(((x & kLow7) + kLow7) | x | kLow7);
        };
        std::size_t count = 0;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, text + i, sizeof w);
            const std::uint64_t lf = bytesOf(w, '\n');
            std::uint64_t cr = bytesOf(w, '\r');
            if (cr != 0) {
                // The LFs moved one byte down: each byte's next, the last one's from text[i + 8].
                const std::uint64_t nextIsLf = (lf >> 8) | (text[i + 8] == '\n' ? std::uint64_t{0x80} << 56 : 0);
                cr &= ~nextIsLf;
            }
            // The marks summed into the top byte by one multiplication.
            count += static_cast<std::size_t>((((lf | cr) >> 7) * kOnes) >> 56);
        }
        for (; i < size; ++i)
            count += text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n');
        return count;
    }

    // Reads the rows of the lines that start in [share.begin, share.end) into the block from share.first
    // on, up to share.lines of them and the first row not taken. Allocates nothing, so that it runs on any
    // thread.
    void ReadShare(int fd, Share& share, bool first, Hand& hand) noexcept
    {
        const std::size_t channels = block_.channels.size();
        const std::size_t skip = hasTime_ ? 1 : 0;
        double* const row = hand.row.data();
        char* const buffer = hand.buffer.get();
        std::uint64_t bufferAt = first ? share.begin : share.begin - 1; // the file offset of buffer[0]
        std::size_t held = 0;
        std::size_t p = 0; // where the next line starts in buffer
        bool atEnd = false;
        // Moves buffer[p, held) to the front and reads more after it, little beyond the share's end; false
        // when nothing more came. A read failure ends the share here: the reading in order meets it again
        // and reports it.
        const auto readMore = [&] {
            if (atEnd)
                return false;
            std::memmove(buffer, buffer + p, held - p);
            bufferAt += p;
            held -= p;
            p = 0;
            const std::size_t before = held;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(
                kShareBufferBytes,
                std::max<std::uint64_t>(held + kRefillBytes, share.end + kRefillBytes - bufferAt)));
            while (held < want) {
                const ssize_t n = ::pread(fd, buffer + held, want - held, static_cast<off_t>(bufferAt + held));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    atEnd = true;
                    break;
                }
                held += static_cast<std::size_t>(n);
            }
            return held > before;
        };
        share.whole = false;
        share.next = share.begin;
        share.taken = 0;
        std::size_t at = share.first;
        const std::size_t stop = share.first + share.lines;
        float* const* const out = out_.data();
        // What was read, kept in the share when the reading ends (not on each row: the shares of the threads
        // lie side by side).
        struct Done {
            Share& share;
            const std::uint64_t& bufferAt;
            const std::size_t& p;
            const std::size_t& at;
            ~Done()
            {
                if (at > share.first) {
                    share.taken = at - share.first;
                    share.next = bufferAt + p;
                }
            }
        } done{share, bufferAt, p, at};
        if (!first) {
            // The share's first line starts after the first line end from begin - 1 on (a CR's LF is part
            // of it).
            while (true) {
                if (const char* eol = FindLineEnd(buffer + p, buffer + held); eol != nullptr) {
                    p = static_cast<std::size_t>(eol - buffer);
                    if (*eol == '\n' || p + 1 < held) {
                        p += *eol == '\r' && eol[1] == '\n' ? 2 : 1;
                        break;
                    }
                } else {
                    p = held;
                }
                if (!readMore())
                    return;
            }
            share.next = bufferAt + p;
        }
        while (bufferAt + p < share.end) {
            if (at == stop)
                return; // the file has changed since its lines were counted
            if (held - p < kRefillBytes)
                readMore();
            double t = 0.0;
            const char* next = ScanPlainRow(buffer + p, buffer + held, false, row, t);
            // A line cut by the buffer's end (no line end before its last byte) is read again whole; one
            // longer than the buffer is left, as is one longer than a line may be.
            if (next == nullptr && p > 0 && FindLineEnd(buffer + p, buffer + held - 1) == nullptr && readMore())
                next = ScanPlainRow(buffer, buffer + held, false, row, t);
            if (next == nullptr || static_cast<std::size_t>(next - (buffer + p)) > limits_.lineBytes)
                return;
            if (hasTime_)
                times_[at] = t;
            for (std::size_t c = 0; c < channels; ++c)
                out[c][at] = static_cast<float>(row[skip + c]);
            ++at;
            p = static_cast<std::size_t>(next - buffer);
        }
        share.whole = at == share.first + share.lines;
    }

    void ParseRow(std::string_view line)
    {
        if (const std::size_t count = Split(line, fields_, columns_); count != columns_)
            Fail(std::to_string(count) + (count == 1 ? " field" : " fields") + ", the header has " +
                 std::to_string(columns_));
        if (block_.channels.front().samples.size() >= limits_.blockRows)
            Fail("the block has more rows than the " + std::to_string(limits_.blockRows) +
                 " samples per channel a block may hold");
        std::size_t column = 0;
        if (hasTime_) {
            const double t = Number(fields_[0], 0) * timeScale_;
            if (!std::isfinite(t))
                BadField(0, fields_[0], "is not finite");
            times_.push_back(t);
            column = 1;
        }
        for (auto& channel : block_.channels) {
            channel.samples.push_back(Sample(fields_[column], column));
            ++column;
        }
    }

    void FinishBlock(Recording& recording)
    {
        const std::size_t count = block_.channels.front().samples.size();
        double interval = previousInterval_.value_or(defaultInterval_);
        double start = 0.0;
        if (hasTime_) {
            start = times_.front();
            if (count > 1)
                interval = CheckTimes(count);
            // The slack is the previous block's: a block of a long interval must not hide that it overlaps.
            if (!recording.blocks.empty() &&
                start < previousEnd_ - kTimeTolerance * *previousInterval_ - TimeRounding(start, previousEnd_)) {
                line_ = blockLine_;
                Fail("block starts at " + Text(start) + " s, before the previous block ends at " +
                     Text(previousEnd_) + " s");
            }
        } else if (!recording.blocks.empty()) {
            start = previousEnd_;
        }
        block_.sampleInterval = interval;
        block_.startTime = start;
        previousInterval_ = interval;
        previousEnd_ = start + static_cast<double>(count) * interval;
        recording.blocks.push_back(std::move(block_));
    }

    // The block's sample interval from its times: (last - first) / (count - 1). Every time must follow the
    // one before it, and every step (taken from the offsets to the first time) be the interval (SameStep);
    // a step that is not names the first one that differs from the block's first step, where the times
    // leave their pace. Steps that match the interval only within the times' rounding (absolute times,
    // such as epoch seconds) take last - first as the shortest decimal that rounding allows: the value the
    // same times from 0 give, so that the block is analysed alike.
    double CheckTimes(std::size_t count)
    {
        for (std::size_t i = 1; i < count; ++i) {
            if (!(times_[i] > times_[i - 1])) {
                line_ = blockLine_ + i;
                Fail("time " + Text(times_[i]) + " s does not follow " + Text(times_[i - 1]) + " s");
            }
        }
        const double first = times_.front();
        const double span = times_.back() - first;
        const double interval = span / static_cast<double>(count - 1);
        const auto step = [&](std::size_t i) { return (times_[i] - first) - (times_[i - 1] - first); };
        std::size_t i = 1;
        while (i < count && std::abs(step(i) - interval) <= kTimeTolerance * interval)
            ++i;
        if (i == count)
            return interval;
        const auto steady = [&](std::size_t i, double reference) {
            return SameStep(step(i), reference, times_[i], times_[i - 1]);
        };
        const auto shown = [&](double value, std::size_t i) {
            return StepText(value, TimeRounding(times_[i], times_[i - 1]));
        };
        for (; i < count; ++i) {
            if (steady(i, interval))
                continue;
            std::size_t at = 2;
            while (at < count && steady(at, step(1)))
                ++at;
            // Steps that each match the first but drift from the interval are named where one leaves it.
            const bool fromFirst = at < count;
            at = fromFirst ? at : i;
            line_ = blockLine_ + at;
            Fail("time " + Text(times_[at]) + " s is " + shown(step(at), at) + " s after " + Text(times_[at - 1]) +
                 " s, but " + (fromFirst ? "the block's first step is " + shown(step(1), 1) + " s"
                                         : "the block's sample interval is " + shown(interval, at) + " s"));
        }
        return ShortestWithin(span, TimeRounding(times_.back(), first)) / static_cast<double>(count - 1);
    }

    // The value of the fewest significant digits within `slack` of value (value itself when none is).
    static double ShortestWithin(double value, double slack)
    {
        for (int digits = 1; digits < 17; ++digits) {
            char buffer[64];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits).ptr;
            double rounded = value;
            std::from_chars(buffer, end, rounded);
            if (std::abs(rounded - value) <= slack)
                return rounded;
        }
        return value;
    }

    // A difference of times to 9 significant digits (two more than the tolerance tells apart), and none
    // finer than the times' rounding leaves of it (uncertainty): epoch times of milliseconds show steps
    // of milliseconds.
    static std::string StepText(double value, double uncertainty)
    {
        char buffer[64];
        const int places = uncertainty > 0.0 ? static_cast<int>(std::floor(-std::log10(uncertainty))) : 1000;
        if (value > 0.0 && places >= 0 && places + 1 + static_cast<int>(std::floor(std::log10(value))) < 9) {
            const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
            if (ec == std::errc()) {
                std::string text(buffer, end);
                if (text.find('.') != std::string::npos)
                    text.erase(text.find_last_not_of("0.") + 1);
                return text;
            }
        }
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
        return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    }

    static std::string Text(double value)
    {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    }

    fs::path file_;
    double defaultInterval_;
    CsvLimits limits_;
    Recording recording_;
    bool started_ = false;
    bool haveHeader_ = false;
    bool inBlock_ = false;
    std::size_t line_ = 0;
    char separator_ = ',';
    bool hasTime_ = false;
    double timeScale_ = 1.0;
    std::size_t columns_ = 0;
    std::vector<Channel> templates_;
    std::string quoted_;
    std::vector<std::string_view> fields_;
    std::vector<double> row_; // ParsePlainRow's values
    // A share of a window that ReadPlainRowsInParallel reads on a thread; kept from window to window, as
    // are the threads' hands. Each on cache lines of its own: the threads write them side by side.
    struct alignas(64) Share {
        std::uint64_t begin = 0;         // the file offsets where its lines start: [begin, end)
        std::uint64_t end = 0;
        std::size_t lines = 0;           // lines that start in it
        bool counted = false;            // lines holds all of them (no read failed)
        std::size_t first = 0;           // the block's sample of its first row
        std::size_t taken = 0;           // rows read
        bool whole = false;              // every line was a row taken
        std::uint64_t next = 0;          // the file offset where its reading stopped
    };
    struct alignas(64) Hand {
        std::unique_ptr<char[]> buffer;  // kShareBufferBytes of the file
        std::vector<double> row;         // ScanPlainRow's values
    };
    std::vector<Share> shares_;
    std::vector<Hand> hands_;
    std::vector<float*> out_; // the channels' samples while the threads read
    std::unique_ptr<Crew> crew_; // started by the first piece read on threads
    bool reserved_ = false;      // the block's channels have room for the rows the file likely holds
    std::size_t blockBytes_ = 0; // of the block's rows read in order
    Block block_;
    std::vector<double> times_;
    std::size_t blockLine_ = 0;
    std::optional<double> previousInterval_;
    double previousEnd_ = 0.0;
};

} // namespace

namespace {

// Up to 15 digits and a power of ten up to 22 convert in one correctly rounded operation of
// exact operands, which is the value from_chars gives; the rest goes to from_chars.
const char* ParseGeneralNumber(const char* p, const char* end, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto isDigit = [](char c) { return static_cast<unsigned char>(c - '0') < 10; };
    const bool negative = p < end && *p == '-';
    const char* const number = p + (p < end && *p == '+' ? 1 : 0); // where from_chars begins (it takes no '+')
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    std::uint64_t mantissa = 0;
    const char* q = p;
    for (; q < end && isDigit(*q) && q - p < 19; ++q)
        mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
    while (q < end && isDigit(*q))
        ++q;
    std::ptrdiff_t digits = q - p;
    std::ptrdiff_t fraction = 0;
    if (q < end && *q == '.') {
        const char* f = ++q;
        for (; q < end && isDigit(*q) && digits + (q - f) < 19; ++q)
            mantissa = mantissa * 10 + static_cast<unsigned>(*q - '0');
        fraction = q - f;
        while (q < end && isDigit(*q))
            ++q;
        digits += q - f;
    }
    if (digits == 0)
        return nullptr;
    int exponent = 0;
    if (q < end && (*q == 'e' || *q == 'E')) {
        const char* e = q + 1;
        const bool minus = e < end && *e == '-';
        if (e < end && (*e == '-' || *e == '+'))
            ++e;
        if (e == end || !isDigit(*e))
            return nullptr;
        for (; e < end && isDigit(*e); ++e)
            exponent = std::min(exponent * 10 + (*e - '0'), 100000);
        exponent = minus ? -exponent : exponent;
        q = e;
    }
    // Exact when every digit went into the mantissa and it is below 2^53; leading zeros count here, which
    // only sends a few more numbers to from_chars.
    const std::ptrdiff_t power = exponent - fraction;
    if (digits <= 15 && power >= -22 && power <= 22) {
        const double m = static_cast<double>(mantissa);
        value = power < 0 ? m / kPowers[-power] : m * kPowers[power];
        if (negative)
            value = -value;
        return q;
    }
    const auto [ptr, ec] = std::from_chars(number, q, value);
    return ptr == q && ec == std::errc() ? q : nullptr;
}

} // namespace

ScopedCsvLimits::ScopedCsvLimits(const CsvLimits& newLimits) : previous_(limits) { limits = newLimits; }

ScopedCsvLimits::~ScopedCsvLimits() { limits = previous_; }

const char* ParsePlainNumber(const char* p, const char* end, double& value)
{
    return ParseShortNumber(p, end, value);
}

Recording ParseCsvRecording(std::string_view text, const fs::path& fileForErrors, double sampleInterval,
                            bool* hasTimeColumn)
{
    CsvParser parser(fileForErrors, sampleInterval);
    Recording recording = parser.Parse(text);
    if (hasTimeColumn != nullptr)
        *hasTimeColumn = parser.HasTimeColumn();
    return recording;
}

namespace {

// The file offset of the first line end (LF or CR) from `from` on, of the line that starts at lineStart;
// the end of the file when there is none. Reads with buffer (size bytes) as scratch; a line longer than
// the parser takes is refused as soon as that is sure, nothing kept of it.
std::uint64_t LineEndAhead(int fd, std::uint64_t lineStart, std::uint64_t from, char* buffer, std::size_t size,
                           const CsvParser& parser)
{
    const std::uint64_t reach = lineStart + parser.LineBytesLimit(); // the furthest a line end may be
    std::uint64_t at = from;
    while (true) {
        if (at > reach)
            parser.RefuseLongLine();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, reach + 1 - at));
        const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw RecordingError(parser.File(), "cannot read the file: " + std::string(std::strerror(errno)));
        if (n == 0)
            return at;
        if (const char* eol = FindLineEnd(buffer, buffer + n); eol != nullptr)
            return at + static_cast<std::uint64_t>(eol - buffer);
        at += static_cast<std::uint64_t>(n);
    }
}

} // namespace

Recording ReadCsvRecording(const fs::path& path, double sampleInterval, bool* hasTimeColumn)
{
    // The text is never held whole: pieces read in order give the header, the first rows of each block
    // and the rows the threads leave; the rest of a long block is read on threads.
    const std::size_t pieceBytes = std::max<std::size_t>(limits.pieceBytes, 4);
    int fd = -1;
    std::int64_t fileSize = 0;
    OpenRecordingFile(path, fd, fileSize);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const std::uint64_t limit = SampleMemoryLimit();
    if (static_cast<std::uint64_t>(fileSize) > limit)
        throw RecordingError(path, "the file has " + ByteCountText(static_cast<std::uint64_t>(fileSize)) +
                                       ", more than the " + ByteCountText(limit) +
                                       " this program reads on this machine (half its memory)");
    // A small file gets a buffer of its size, not a piece's.
    const std::size_t piece = static_cast<std::size_t>(std::clamp<std::int64_t>(
        fileSize + 1, static_cast<std::int64_t>(std::min<std::size_t>(4096, pieceBytes)),
        static_cast<std::int64_t>(pieceBytes)));
    CsvParser parser(path, sampleInterval);
    parser.Start();
    std::unique_ptr<char[]> buffer; // not cleared: only what is read is looked at
    std::size_t size = 0;
    std::size_t held = 0; // bytes at the front of buffer not parsed yet
    std::uint64_t offset = 0;  // of the next byte to read
    std::uint64_t retryAt = 0; // from here the threads may read again
    const auto fileEnd = static_cast<std::uint64_t>(fileSize);
    bool end = false;
    while (!end) {
        // One buffer throughout, of a piece; it grows only for a line longer than it.
        if (size == 0) {
            buffer = std::make_unique_for_overwrite<char[]>(piece);
            size = piece;
        } else if (held == size) {
            // The buffer holds the start of one line only. Its end is looked for ahead (no further than a
            // line may reach), then the line read again whole into a buffer of its length and a piece,
            // made once the old one is gone: one copy of the line at a time.
            const std::uint64_t lineStart = offset - held;
            // (A CR at its end has ended it: only its LF may be missing.)
            const std::uint64_t lineEnd = buffer[held - 1] == '\r'
                                              ? offset - 1
                                              : LineEndAhead(fd, lineStart, offset, buffer.get(), size, parser);
            buffer.reset();
            size = static_cast<std::size_t>(lineEnd - lineStart) + 2 + piece;
            buffer = std::make_unique_for_overwrite<char[]>(size);
            offset = lineStart;
            held = 0;
        }
        const ssize_t n = ::pread(fd, buffer.get() + held, size - held, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw RecordingError(path, "cannot read the file: " + std::string(std::strerror(errno)));
        end = n == 0;
        offset += static_cast<std::uint64_t>(n);
        const std::size_t have = held + static_cast<std::size_t>(n);
        const std::size_t used = parser.Feed(std::string_view(buffer.get(), have), end);
        held = have - used;
        std::memmove(buffer.get(), buffer.get() + used, held);
        const std::uint64_t next = offset - held; // where the next line starts
        if (!end && parser.InBlock() && next >= retryAt && next < fileEnd &&
            fileEnd - next >= parser.ParallelBytes()) {
            const std::uint64_t after = parser.ReadPlainRowsInParallel(fd, next, fileEnd);
            // After a row the threads leave, a stretch is read in order before they try again.
            retryAt = after + kRetryBytes;
            if (after != next) {
                offset = after;
                held = 0;
            }
        }
    }
    Recording recording = parser.Finish();
    if (hasTimeColumn != nullptr)
        *hasTimeColumn = parser.HasTimeColumn();
    return recording;
}

} // namespace hostrec
