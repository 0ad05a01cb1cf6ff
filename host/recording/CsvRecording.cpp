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
constexpr std::size_t kParallelBytes = std::size_t{256} << 10; // rest of a file from which rows are read on threads
constexpr std::size_t kWindowBytes = std::size_t{8} << 20;     // of the file, read on threads in one go
constexpr std::size_t kShareBufferBytes = std::size_t{128} << 10; // each thread's buffer of the file
constexpr std::size_t kRefillBytes = std::size_t{4} << 10;     // left in a thread's buffer when it reads on
constexpr std::size_t kRetryBytes = std::size_t{1} << 20;      // read in order after rows the threads left
constexpr std::size_t kParseThreads = 8;
constexpr std::size_t kSharesPerThread = 4; // of a window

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
    CsvParser(const fs::path& file, double sampleInterval) : file_(file), defaultInterval_(sampleInterval) {}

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
            std::size_t eol = text.find('\n', pos);
            if (eol == std::string_view::npos && !last)
                break;
            std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
            pos = eol == std::string_view::npos ? text.size() : eol + 1;
            ++line_;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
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
            blockBytes_ += line.size() + 1;
        }
        return pos;
    }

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

    // Splits a row into fields, removing quotes; views point into `line` or `quoted_`.
    void Split(std::string_view line, std::vector<std::string_view>& fields)
    {
        fields.clear();
        if (line.find('"') == std::string_view::npos) {
            std::size_t start = 0;
            while (true) {
                std::size_t at = line.find(separator_, start);
                fields.push_back(Trim(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
                if (at == std::string_view::npos)
                    return;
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
        for (const auto& [b, n] : spans)
            fields.push_back(std::string_view(quoted_).substr(b, n));
    }

    void ChooseSeparator(std::string_view header)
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
        ChooseSeparator(line);
        std::vector<std::string_view> fields;
        Split(line, fields);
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

    // The field as a number: none, or one beyond the range of a double.
    static Parsed ParseNumber(std::string_view field, double& value)
    {
        const char* begin = field.data();
        const char* end = field.data() + field.size();
        if (begin != end && *begin == '+')
            ++begin;
        auto [ptr, ec] = std::from_chars(begin, end, value);
        if (field.empty() || ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return Parsed::NotANumber;
        return ec == std::errc() ? Parsed::Number : Parsed::OutOfRange;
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
        case Parsed::OutOfRange: BadField(column, field, "is beyond the range of a number");
        case Parsed::Number: break;
        }
        return value;
    }

    // A sample: a number that a float holds (NaN, a missing value, passes); infinities and values beyond
    // the float range would change the analysis, so they are refused.
    float Sample(std::string_view field, std::size_t column)
    {
        double value = 0.0;
        const Parsed parsed = ParseNumber(field, value);
        if (parsed == Parsed::NotANumber)
            BadField(column, field, "is not a number");
        if (parsed == Parsed::Number && std::isinf(value))
            BadField(column, field, "is not a finite number");
        if (parsed == Parsed::OutOfRange || std::abs(value) > std::numeric_limits<float>::max())
            BadField(column, field, "is beyond the range of a sample");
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
        if (p < end && *p == '\r' && (p + 1 == end || p[1] == '\n'))
            ++p;
        if (p < end ? *p != '\n' : !last)
            return nullptr;
        t = 0.0;
        if (hasTime_) {
            t = row[0] * timeScale_;
            if (!std::isfinite(t))
                return nullptr;
        }
        if (most > std::numeric_limits<float>::max())
            return nullptr;
        return p < end ? p + 1 : end;
    }

    // ScanPlainRow at pos, its values appended to the block; npos, with nothing stored, when it is not taken.
    std::size_t ParsePlainRow(std::string_view text, std::size_t pos, bool last)
    {
        if (row_.size() != columns_)
            row_.resize(columns_);
        double t = 0.0;
        const char* const next = ScanPlainRow(text.data() + pos, text.data() + text.size(), last, row_.data(), t);
        if (next == nullptr)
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
    // fewer than kParallelBytes are left before fileEnd; returns the offset of the first row not read.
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
        while (offset < fileEnd && fileEnd - offset >= kParallelBytes) {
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
            const std::size_t room = reserved_ ? 0 : first + likely(fileEnd - offset) / 50 * 51 + 64;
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
    // itself for the first share (begin is then a line start).
    static void CountLines(int fd, Share& share, bool first, char* buffer) noexcept
    {
        share.counted = false;
        share.lines = first ? 1 : 0;
        std::uint64_t at = share.begin - 1 + (first ? 1 : 0);
        const std::uint64_t stop = share.end - 1;
        while (at < stop) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(stop - at, kShareBufferBytes));
            const ssize_t n = ::pread(fd, buffer, want, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return; // the rows here are left to the reading in order, which reports a failure
            share.lines += LineEnds(buffer, static_cast<std::size_t>(n));
            at += static_cast<std::uint64_t>(n);
        }
        share.counted = true;
    }

    // The count of '\n' in text[0, size), eight bytes at a time.
    static std::size_t LineEnds(const char* text, std::size_t size) noexcept
    {
        constexpr std::uint64_t kOnes = 0x0101010101010101u, kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        std::size_t count = 0;
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, text + i, sizeof w);
            const std::uint64_t x = w ^ (kOnes * '\n');
            // The high bit of each byte that is zero, exactly (no carry between bytes), summed into the top
            // byte by one multiplication.
            const std::uint64_t zeros = ~(((x & kLow7) + kLow7) | x | kLow7);
            count += static_cast<std::size_t>(((zeros >> 7) * kOnes) >> 56);
        }
        for (; i < size; ++i)
            count += text[i] == '\n';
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
            // The share's first line starts after the first line end from begin - 1 on.
            while (true) {
                if (const void* eol = std::memchr(buffer + p, '\n', held - p); eol != nullptr) {
                    p = static_cast<std::size_t>(static_cast<const char*>(eol) - buffer) + 1;
                    break;
                }
                p = held;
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
            // A line cut by the buffer's end is read again whole; one longer than the buffer is left.
            if (next == nullptr && p > 0 && std::memchr(buffer + p, '\n', held - p) == nullptr && readMore())
                next = ScanPlainRow(buffer, buffer + held, false, row, t);
            if (next == nullptr)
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
        Split(line, fields_);
        if (fields_.size() != columns_)
            Fail(std::to_string(fields_.size()) + (fields_.size() == 1 ? " field" : " fields") + ", the header has " +
                 std::to_string(columns_));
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
            if (count > 1) {
                interval = (times_.back() - times_.front()) / static_cast<double>(count - 1);
                for (std::size_t i = 1; i < count; ++i) {
                    const double step = times_[i] - times_[i - 1];
                    if (!(step > 0.0)) {
                        line_ = blockLine_ + i;
                        Fail("time " + Text(times_[i]) + " s does not follow " + Text(times_[i - 1]) + " s");
                    }
                    if (std::abs(step - interval) > kTimeTolerance * interval) {
                        line_ = blockLine_ + i;
                        Fail("time step " + Text(step) + " s differs from the block's sample interval " +
                             Text(interval) + " s");
                    }
                }
            }
            // The slack is the previous block's: a block of a long interval must not hide that it overlaps.
            if (!recording.blocks.empty() && start < previousEnd_ - kTimeTolerance * *previousInterval_) {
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

    static std::string Text(double value)
    {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
    }

    fs::path file_;
    double defaultInterval_;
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

Recording ReadCsvRecording(const fs::path& path, double sampleInterval, bool* hasTimeColumn)
{
    // The text is never held whole: pieces read in order give the header, the first rows of each block
    // and the rows the threads leave; the rest of a long block is read on threads.
    constexpr std::size_t kPieceBytes = std::size_t{64} << 10;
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
    const std::size_t piece = static_cast<std::size_t>(
        std::clamp<std::int64_t>(fileSize + 1, 4096, static_cast<std::int64_t>(kPieceBytes)));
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
        // One buffer throughout: it grows only for a line longer than half of it.
        if (size < 2 * held || size == 0) {
            const std::size_t grown = std::max(piece, 2 * size);
            auto bigger = std::make_unique_for_overwrite<char[]>(grown);
            if (held > 0)
                std::memcpy(bigger.get(), buffer.get(), held);
            buffer = std::move(bigger);
            size = grown;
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
        if (!end && parser.InBlock() && next >= retryAt && next < fileEnd && fileEnd - next >= kParallelBytes) {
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
