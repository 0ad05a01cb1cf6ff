#include "host/recording/CsvRecording.h"

#include "host/recording/RecordingFile.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace hostrec {

namespace fs = std::filesystem;

namespace {

constexpr double kTimeTolerance = 1e-6; // relative deviation of a time step from the block's interval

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

class CsvParser {
public:
    CsvParser(const fs::path& file, double sampleInterval) : file_(file), defaultInterval_(sampleInterval) {}

    bool HasTimeColumn() const noexcept { return hasTime_; }

    Recording Parse(std::string_view text)
    {
        if (!(defaultInterval_ > 0.0) || !std::isfinite(defaultInterval_))
            throw RecordingError(file_, "sample interval " + std::to_string(defaultInterval_) + " is not positive");
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3);

        Recording recording;
        recording.name = file_.stem().wstring();
        recording.sourcePath = file_.wstring();

        std::size_t pos = 0;
        bool haveHeader = false;
        bool inBlock = false;
        while (pos < text.size()) {
            std::size_t eol = text.find('\n', pos);
            std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
            pos = eol == std::string_view::npos ? text.size() : eol + 1;
            ++line_;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (Trim(line).empty()) {
                if (inBlock)
                    FinishBlock(recording);
                inBlock = false;
                continue;
            }
            if (!haveHeader) {
                ParseHeader(line);
                haveHeader = true;
                continue;
            }
            if (!inBlock) {
                StartBlock();
                inBlock = true;
            }
            ParseRow(line);
        }
        if (!haveHeader)
            throw RecordingError(file_, "the file is empty");
        if (inBlock)
            FinishBlock(recording);
        if (recording.blocks.empty())
            throw RecordingError(file_, "no data rows after the header");
        return recording;
    }

private:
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
    std::size_t line_ = 0;
    char separator_ = ',';
    bool hasTime_ = false;
    double timeScale_ = 1.0;
    std::size_t columns_ = 0;
    std::vector<Channel> templates_;
    std::string quoted_;
    std::vector<std::string_view> fields_;
    Block block_;
    std::vector<double> times_;
    std::size_t blockLine_ = 0;
    std::optional<double> previousInterval_;
    double previousEnd_ = 0.0;
};

} // namespace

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
    const std::string text = ReadRecordingFile(path, SampleMemoryLimit());
    return ParseCsvRecording(text, path, sampleInterval, hasTimeColumn);
}

} // namespace hostrec
