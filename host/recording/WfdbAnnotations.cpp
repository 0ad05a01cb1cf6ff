/*
 * Decodes a WFDB annotation file into a list of annotations and derives from such a list the
 * stretches that a beat comparison leaves out. The decoder reads the whole file into memory, then
 * walks it word by word with a running time, signal number and num field that carry over from one
 * annotation to the next. The range code works on the decoded list alone, in its order: it tracks
 * one open stretch per cause, then sorts and joins the results.
 */
#include "host/recording/WfdbAnnotations.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace hostrec {

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw RecordingError(path, "cannot open the file");
    // The iterators copy raw bytes, so nothing is skipped or translated. A failure during the copy
    // just ends it early, so bad() is tested afterwards to tell a short read from a complete one.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw RecordingError(path, "cannot read the file");
    return data;
}

} // namespace

std::vector<WfdbAnnotation> ReadWfdbAnnotations(const fs::path& path)
{
    const std::string data = ReadBytes(path);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t size = data.size();
    std::size_t pos = 0;
    auto offsetText = [](std::size_t at) { return "byte " + std::to_string(at); };
    auto word = [&](const char* what) -> unsigned {
        if (pos + 2 > size)
            throw RecordingError(path, offsetText(pos) + ": file ends inside " + std::string(what));
        // The low byte comes first: bytes 12 04 (hex) give 0x0412, which is code 1 with value 18.
        unsigned w = bytes[pos] | (bytes[pos + 1] << 8);
        pos += 2;
        return w;
    };

    std::vector<WfdbAnnotation> annotations;
    std::int64_t time = 0;
    int chan = 0;
    int num = 0;
    while (true) {
        // The position advances by even amounts, so with an odd file size one byte is left here,
        // and with an even size none.
        if (pos + 2 > size)
            throw RecordingError(path, size % 2 ? offsetText(pos) + ": odd file length"
                                                : "no end mark (a zero word) after " +
                                                      std::to_string(annotations.size()) + " annotations");
        const std::size_t at = pos;
        const unsigned w = word("an annotation");
        if (w == 0)
            break;
        const int code = static_cast<int>(w >> 10);
        const int value = static_cast<int>(w & 0x3FF);
        switch (code) {
        case wfdbcode::Skip: {
            const unsigned high = word("a SKIP interval");
            const unsigned low = word("a SKIP interval");
            // The interval goes into the running time, so it adds to the next annotation's own
            // value. The cast keeps the sign: words 0xFFFF and 0xFFF6 move the time back by 10.
            time += static_cast<std::int32_t>((high << 16) | low);
            break;
        }
        case wfdbcode::Num:
        case wfdbcode::Sub:
        case wfdbcode::Chn:
        case wfdbcode::Aux: {
            if (annotations.empty())
                throw RecordingError(path, offsetText(at) + ": modifier code " + std::to_string(code) +
                                               " before any annotation");
            WfdbAnnotation& last = annotations.back();
            // NUM and CHN also update the running values that later annotations start from; SUB
            // changes the last annotation alone.
            if (code == wfdbcode::Num)
                last.num = num = static_cast<std::int8_t>(value & 0xFF);
            else if (code == wfdbcode::Sub)
                last.subtype = static_cast<std::int8_t>(value & 0xFF);
            else if (code == wfdbcode::Chn)
                last.chan = chan = value & 0xFF;
            else {
                // Rounds up to an even count so that the next word is found: a text of 5 bytes
                // occupies 6, one of 4 occupies 4.
                const std::size_t padded = (static_cast<std::size_t>(value) + 1) & ~std::size_t(1);
                if (pos + padded > size)
                    throw RecordingError(path, offsetText(at) + ": AUX text of " + std::to_string(value) +
                                                   " bytes runs past the end of the file");
                std::string aux(data, pos, static_cast<std::size_t>(value));
                // Writers often count a terminating NUL in the length.
                aux.erase(std::find(aux.begin(), aux.end(), '\0'), aux.end());
                last.aux = std::move(aux);
                pos += padded;
            }
            break;
        }
        default: {
            time += value;
            WfdbAnnotation a;
            a.sample = time;
            a.code = code;
            a.chan = chan;
            a.num = num;
            annotations.push_back(std::move(a));
            break;
        }
        }
    }
    return annotations;
}

bool IsBeatCode(int code)
{
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 25: case 30: case 31: case 34: case 35: case 38: case 41:
        return true;
    default:
        return false;
    }
}

std::vector<SampleRange> ExcludedRanges(const std::vector<WfdbAnnotation>& annotations, std::int64_t recordLength,
                                        int signalCount)
{
    // Unreadable bits 4-7 stand for signals 0-3; a record with more signals is covered by subtype -1 only.
    const int signals = std::clamp(signalCount, 1, 4);
    // For two signals this is 0x30, bits 4 and 5.
    const unsigned allUnreadable = ((1u << signals) - 1u) << 4;
    auto everySignalUnreadable = [&](int subtype) {
        return subtype == -1 || (signalCount <= 4 && (static_cast<unsigned>(subtype) & allUnreadable) == allUnreadable);
    };

    // Start of each open stretch, kNone when there is none.
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();
    std::vector<SampleRange> ranges;
    std::int64_t flutterStart = kNone, vfStart = kNone, unreadableStart = kNone;
    auto close = [&](std::int64_t& start, std::int64_t end) {
        // An end at or before the start, possible because a SKIP can move time back, yields no
        // range, but the stretch is closed all the same.
        if (start != kNone && end > start)
            ranges.push_back({start, end});
        start = kNone;
    };
    for (const auto& a : annotations) {
        if (a.code == wfdbcode::Rhythm) {
            // Any rhythm annotation ends an open flutter, even another "(VFL"; the two touching
            // ranges are joined below.
            close(flutterStart, a.sample);
            if (a.aux == "(VFL")
                flutterStart = a.sample;
        } else if (a.code == wfdbcode::VfOn) {
            // A repeated start keeps the earlier one, so the stretch is not shortened.
            if (vfStart == kNone)
                vfStart = a.sample;
        } else if (a.code == wfdbcode::VfOff) {
            close(vfStart, a.sample);
        } else if (a.code == wfdbcode::Noise) {
            if (everySignalUnreadable(a.subtype)) {
                if (unreadableStart == kNone)
                    unreadableStart = a.sample;
            } else {
                close(unreadableStart, a.sample);
            }
        }
    }
    // With a record length of 0 and a last annotation at 500 the end is 501, so a stretch opened
    // by that annotation still counts.
    const std::int64_t end = std::max<std::int64_t>(recordLength, annotations.empty() ? 0 : annotations.back().sample + 1);
    close(flutterStart, end);
    close(vfStart, end);
    close(unreadableStart, end);

    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.begin < b.begin; });
    std::vector<SampleRange> merged;
    for (const auto& r : ranges) {
        // Touching ranges join as well, and the maximum keeps a contained range from shortening
        // the result: [100, 200), [150, 180) and [200, 300) become [100, 300).
        if (!merged.empty() && r.begin <= merged.back().end)
            merged.back().end = std::max(merged.back().end, r.end);
        else
            merged.push_back(r);
    }
    return merged;
}

} // namespace hostrec
