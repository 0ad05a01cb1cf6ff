/*
 * Turns a host document into the bytes of its file and back. After the magic and version the file
 * is a row of sections, each a tag, a length, a payload and a checksum, closed by an empty end
 * section. Encoder builds the payloads and PutSection wraps them; Decoder reads them back and
 * checks the bytes left before each read. The reader enforces the order the writer uses:
 * recording, optional check, rate and sampled blocks, comments, then module documents.
 * MakeRecordingCheck separately computes the figures of the check section from a recording and its
 * file.
 */
#include "host/cli/HostDocumentFile.h"

#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OutputFiles.h"
#include "host/recording/RecordingError.h"
#include "host/recording/RecordingFile.h"
#include "platform/win32/CodePage.h"

#include <boost/crc.hpp>

#include <climits>
#include <cmath>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <optional>
#include <string_view>
#include <system_error>

namespace cli {

namespace {

namespace HDF = HostDocumentFormat;

// Tags are exactly four bytes, because the reader takes four for each; the end tag is padded with
// a space for that reason.
constexpr std::string_view kRecordingTag = "RECD";
constexpr std::string_view kRecordingCheckTag = "RCHK";
// The first version whose files hold the recording check.
constexpr uint32_t kFirstVersionWithCheck = 3;
// A version 2 file is still read, but a recording check section in it is refused.
constexpr uint32_t kOldestVersion = 2;
constexpr std::string_view kRateTag = "RATE";
constexpr std::string_view kSampledTag = "SMPL";
constexpr std::string_view kCommentsTag = "CMNT";
constexpr std::string_view kDocumentTag = "MDOC";
constexpr std::string_view kEndTag = "END ";
// Bytes of one comment before its text.
constexpr size_t kCommentFixedBytes = 4 + 4 + 4 + 4 + 16 + 2 + 4 + 4;

// The common CRC-32, as zip and PNG use it. Another variant would make the files already written
// unreadable.
uint32_t Crc32(std::string_view bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    return crc.checksum();
}

// Little-endian encoding of fixed-size values into a byte string.
class Encoder {
public:
    template <class T>
    void Put(T value)
    {
        using U = std::make_unsigned_t<T>;
        // Works on the unsigned value, so negative numbers are written as their two's complement:
        // -1 as an int32 gives four FF bytes. The lowest byte goes first: 0x01020304 becomes 04 03
        // 02 01.
        const auto u = static_cast<U>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFFu));
    }
    // Takes 16 bytes: the three numbers in little-endian order and Data4 as it lies in memory.
    // GetGuid reads the same layout.
    void PutGuid(const GUID& guid)
    {
        Put(guid.Data1);
        Put(guid.Data2);
        Put(guid.Data3);
        bytes_.append(reinterpret_cast<const char*>(guid.Data4), sizeof guid.Data4);
    }
    // Writes the bit pattern rather than a rounded text, so a value comes back exactly.
    void PutReal(double value) { Put(std::bit_cast<uint64_t>(value)); }
    // The bit pattern also carries NaN, which marks an invalid sample.
    void PutSample(float value) { Put(std::bit_cast<uint32_t>(value)); }
    void PutBytes(std::string_view bytes) { bytes_.append(bytes); }
    // uint32 byte count, then the text in UTF-8.
    void PutText(const std::wstring& text)
    {
        const std::string utf8 = platform::WideToUtf8(text);
        Put(static_cast<uint32_t>(utf8.size()));
        PutBytes(utf8);
    }
    // Gives a reference that is not const, so that EncodeHostDocument can move the string out.
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads fixed-size values from a byte span; every shortfall is an error naming what was being read.
class Decoder {
public:
    // Keeps only a view of the bytes, which must outlive the decoder; the text for messages is
    // copied.
    Decoder(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    template <class T>
    T Get(const char* what)
    {
        Need(sizeof(T), what);
        std::make_unsigned_t<T> u = 0;
        // The cast to uint8_t comes first: a plain char of 0xFF may be negative and would set the
        // higher bits as well.
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(u);
    }
    GUID GetGuid(const char* what)
    {
        GUID guid{};
        // Checks the whole 16 bytes at once, which also covers the memcpy below; it has no check
        // of its own.
        Need(16, what);
        guid.Data1 = Get<uint32_t>(what);
        guid.Data2 = Get<uint16_t>(what);
        guid.Data3 = Get<uint16_t>(what);
        std::memcpy(guid.Data4, bytes_.data() + at_, sizeof guid.Data4);
        at_ += sizeof guid.Data4;
        return guid;
    }
    double GetReal(const char* what) { return std::bit_cast<double>(Get<uint64_t>(what)); }
    std::wstring GetText(const char* what)
    {
        const uint32_t bytes = Get<uint32_t>(what);
        return platform::Utf8ToWide(GetBytes(bytes, what));
    }
    // Returns a view into the input, not a copy. The count is compared with the bytes left while
    // it still has 64 bits, before the casts to size_t.
    std::string_view GetBytes(uint64_t count, const char* what)
    {
        Need(count, what);
        const std::string_view part = bytes_.substr(at_, static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
        return part;
    }
    size_t Left() const { return bytes_.size() - at_; }
    size_t Offset() const { return at_; }

    // Throws, and so never returns: callers rely on it to stop and have no return after it.
    [[noreturn]] void Fail(const std::string& problem) const { throw HostDocumentFileError(where_ + ": " + problem); }

private:
    void Need(uint64_t count, const char* what) const
    {
        // Compares with the bytes left instead of adding count to at_, a sum that a huge count
        // from the file could overflow. As at_ moves only after this check, it never passes the
        // end.
        if (count > Left())
            Fail(std::string("the file ends inside ") + what + " (at byte " + std::to_string(at_) + ")");
    }

    std::string_view bytes_;
    size_t at_ = 0;
    std::string where_;
};

// Adds 4 + 8 + 4 = 16 bytes to the payload, so the empty end section takes 16. The checksum covers
// the payload only, not the tag or the length.
void PutSection(Encoder& out, std::string_view tag, std::string_view payload)
{
    out.PutBytes(tag);
    out.Put(static_cast<uint64_t>(payload.size()));
    out.PutBytes(payload);
    out.Put(Crc32(payload));
}

std::string LowerExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    // The character goes in as unsigned char, because std::tolower is undefined for other negative
    // values than EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A tag from a damaged file may hold any bytes; those outside printable ASCII become '?' so that
// they do not garble the message.
std::string Printable(std::string_view tag)
{
    std::string text;
    for (char c : tag)
        text += c >= 0x20 && c < 0x7F ? c : '?';
    return text;
}

std::vector<hostrec::CommentRecord> DecodeComments(std::string_view payload, const std::string& where)
{
    Decoder in(payload, where);
    const uint32_t count = in.Get<uint32_t>("the comment count");
    // Bounds the count before memory is reserved for it. A comment takes at least 42 bytes, so
    // with 100 bytes left a count of 3 is refused, since 100 / 42 is 2. Dividing avoids a product
    // that could overflow.
    if (count > in.Left() / kCommentFixedBytes)
        in.Fail("the comment count " + std::to_string(count) + " exceeds what the comments section holds");
    std::vector<hostrec::CommentRecord> comments;
    comments.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        hostrec::CommentRecord c;
        c.block = in.Get<int32_t>("a comment's block");
        c.position = in.Get<int32_t>("a comment's position");
        c.channel = in.Get<int32_t>("a comment's channel");
        c.colour = in.Get<uint32_t>("a comment's colour");
        c.kind.guid = in.GetGuid("a comment's kind");
        c.kind.number = in.Get<uint16_t>("a comment's kind number");
        c.flags = in.Get<uint32_t>("a comment's flags");
        const uint32_t textBytes = in.Get<uint32_t>("a comment's text length");
        c.text = platform::Utf8ToWide(in.GetBytes(textBytes, "a comment's text"));
        // Channel -1 is allowed. Whether the comment fits the recording is not known here; Restore
        // tests that with OutsideRecording.
        if (c.block < 0 || c.position < 0 || c.channel < -1)
            in.Fail("comment " + std::to_string(i + 1) + " has a negative block, position or channel");
        comments.push_back(std::move(c));
    }
    // Bytes left over mean that the count and the content disagree, so the section is refused
    // rather than read in part.
    if (in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " stray bytes after the last comment");
    return comments;
}

// Bytes of one block before its channels, and of one channel without its texts and samples.
constexpr size_t kBlockFixedBytes = 8 + 8 + 4;
// The lengths of two empty texts, gain, baseline and sample count: 32 bytes, the least a channel
// can take.
constexpr size_t kChannelFixedBytes = 4 + 4 + 8 + 8 + 8;

// Reads what EncodeSampledBlocks writes, field by field in the same order; a change to one needs
// the same change in the other. Each count is held against the bytes left before it sizes
// anything.
std::vector<hostrec::Block> DecodeSampledBlocks(std::string_view payload, const std::string& where)
{
    Decoder in(payload, where);
    const uint32_t count = in.Get<uint32_t>("the sampled block count");
    // EncodeHostDocument leaves the section out when there are no blocks, so it never writes a
    // zero here.
    if (count == 0)
        in.Fail("the sampled blocks section holds no block");
    if (count > in.Left() / kBlockFixedBytes)
        in.Fail("the block count " + std::to_string(count) + " exceeds what the section holds");
    std::vector<hostrec::Block> blocks;
    blocks.reserve(count);
    for (uint32_t b = 0; b < count; ++b) {
        const std::string block = "sampled block " + std::to_string(b + 1);
        hostrec::Block out;
        out.sampleInterval = in.GetReal("a block's sample interval");
        out.startTime = in.GetReal("a block's start time");
        // Written as !(x > 0.0) so that NaN is refused too, for which every comparison is false.
        if (!(out.sampleInterval > 0.0) || !std::isfinite(out.sampleInterval) || !std::isfinite(out.startTime))
            in.Fail(block + " has a sample interval or start time that is not a finite time");
        const uint32_t channels = in.Get<uint32_t>("a block's channel count");
        if (channels == 0 || channels > in.Left() / kChannelFixedBytes)
            in.Fail(block + " has " + std::to_string(channels) + " channels, which the section cannot hold");
        for (uint32_t c = 0; c < channels; ++c) {
            hostrec::Channel channel;
            channel.title = in.GetText("a channel's title");
            channel.units = in.GetText("a channel's units");
            channel.calibration.gain = in.GetReal("a channel's gain");
            channel.calibration.baseline = in.GetReal("a channel's baseline");
            const uint64_t samples = in.Get<uint64_t>("a channel's sample count");
            // Tested before the resize, so a damaged count cannot ask for more samples than the
            // section has bytes for: 400 bytes left allow at most 100.
            if (samples > in.Left() / sizeof(float))
                in.Fail(block + ": the sample count " + std::to_string(samples) + " exceeds what the section holds");
            channel.samples.resize(static_cast<size_t>(samples));
            for (float& sample : channel.samples)
                sample = std::bit_cast<float>(in.Get<uint32_t>("a sample"));
            // No reader gives an infinite sample (NaN marks an invalid one): such a value is damage.
            if (const auto bad = std::find_if(channel.samples.begin(), channel.samples.end(),
                                              [](float sample) { return std::isinf(sample); });
                bad != channel.samples.end())
                in.Fail(block + ": channel " + std::to_string(c + 1) + " holds an infinite sample (sample " +
                        std::to_string(bad - channel.samples.begin() + 1) + ")");
            out.channels.push_back(std::move(channel));
        }
        blocks.push_back(std::move(out));
    }
    if (in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " stray bytes after the last sampled block");
    return blocks;
}

void EncodeSampledBlocks(Encoder& out, const std::vector<hostrec::Block>& blocks)
{
    out.Put(static_cast<uint32_t>(blocks.size()));
    for (const hostrec::Block& block : blocks) {
        out.PutReal(block.sampleInterval);
        out.PutReal(block.startTime);
        out.Put(static_cast<uint32_t>(block.channels.size()));
        for (const hostrec::Channel& channel : block.channels) {
            out.PutText(channel.title);
            out.PutText(channel.units);
            out.PutReal(channel.calibration.gain);
            out.PutReal(channel.calibration.baseline);
            const size_t samples = channel.SampleCount();
            out.Put(static_cast<uint64_t>(samples));
            // Samples pass through a buffer of at most 65536 values, so a long channel is not
            // copied whole: 150000 samples go as 65536, 65536 and 18928. A channel without samples
            // gives an empty buffer, but then the loop, whose step would be zero, does not run.
            std::vector<float> chunk(std::min<size_t>(samples, 65536));
            for (size_t first = 0; first < samples; first += chunk.size()) {
                const size_t n = std::min(chunk.size(), samples - first);
                // A failed read ends the save with an error instead of writing samples that were
                // never read.
                if (!channel.ReadSamples(first, n, chunk.data()))
                    throw HostDocumentFileError("the samples of a sampled block cannot be read");
                for (size_t i = 0; i < n; ++i)
                    out.PutSample(chunk[i]);
            }
        }
    }
}

// The recording's path: a NUL would name another file, and a path the system cannot open is no reference.
std::filesystem::path DecodeRecordingPath(std::string_view payload, const Decoder& in)
{
    // The decoder passed in serves for the error text only; the path is the payload's bytes as
    // they are.
    if (payload.empty())
        in.Fail("the recording section names no recording");
    if (payload.find('\0') != std::string_view::npos)
        in.Fail("the recording's path '" + hostrec::Echoed(Printable(payload)) + "' holds a NUL character");
    // PATH_MAX counts the ending NUL, so the longest path allowed has one byte less.
    if (payload.size() >= PATH_MAX)
        in.Fail("the recording's path '" + hostrec::Echoed(std::string(payload)) + "' is " +
                std::to_string(payload.size()) + " bytes long; the system allows " + std::to_string(PATH_MAX - 1));
    // Measures each name between slashes. "/data/a.csv" gives lengths 0, 4 and 5; start then
    // becomes 12, past the size of 11, and the loop ends.
    for (size_t start = 0; start < payload.size();) {
        size_t end = payload.find('/', start);
        if (end == std::string_view::npos)
            end = payload.size();
        if (end - start > NAME_MAX)
            in.Fail("the recording's path '" + hostrec::Echoed(std::string(payload)) + "' has a name of " +
                    std::to_string(end - start) + " bytes; the system allows " + std::to_string(NAME_MAX));
        start = end + 1;
    }
    return std::filesystem::path(std::string(payload));
}

} // namespace

std::string EchoedPath(const std::filesystem::path& path)
{
    // Paths are longer than other fields, and the whole of an ordinary one helps the reader.
    constexpr size_t kPathLimit = 256;
    return hostrec::Echoed(path.string(), kPathLimit);
}

// Builds the whole file in memory. Optional sections are left out when their value is missing, and
// the order of the calls must stay as it is, since DecodeHostDocument refuses sections out of
// place.
std::string EncodeHostDocument(const HostDocumentContents& contents)
{
    Encoder out;
    out.PutBytes(std::string_view(HDF::Magic, sizeof HDF::Magic));
    // The current version is written whatever version the contents were read from.
    out.Put(HDF::Version);

    PutSection(out, kRecordingTag, contents.recording.string());
    if (contents.recordingCheck) {
        Encoder check;
        check.Put(contents.recordingCheck->samples);
        check.Put(contents.recordingCheck->headerCrc);
        PutSection(out, kRecordingCheckTag, check.Bytes());
    }
    if (contents.recordingRate) {
        Encoder rate;
        rate.PutReal(*contents.recordingRate);
        PutSection(out, kRateTag, rate.Bytes());
    }
    if (!contents.sampledBlocks.empty()) {
        Encoder sampled;
        EncodeSampledBlocks(sampled, contents.sampledBlocks);
        PutSection(out, kSampledTag, sampled.Bytes());
    }

    Encoder comments;
    comments.Put(static_cast<uint32_t>(contents.comments.size()));
    for (const hostrec::CommentRecord& c : contents.comments) {
        // The casts fix the width of each field in the file, whatever type the record uses. Order
        // and widths must match DecodeComments and add up to kCommentFixedBytes.
        comments.Put(static_cast<int32_t>(c.block));
        comments.Put(static_cast<int32_t>(c.position));
        comments.Put(static_cast<int32_t>(c.channel));
        comments.Put(static_cast<uint32_t>(c.colour));
        comments.PutGuid(c.kind.guid);
        comments.Put(static_cast<uint16_t>(c.kind.number));
        comments.Put(static_cast<uint32_t>(c.flags));
        const std::string text = platform::WideToUtf8(c.text);
        comments.Put(static_cast<uint32_t>(text.size()));
        comments.PutBytes(text);
    }
    PutSection(out, kCommentsTag, comments.Bytes());

    // The class id takes the first 16 bytes and the stream the rest, so the stream needs no length
    // of its own.
    for (const HostModuleStream& document : contents.documents) {
        Encoder section;
        section.PutGuid(document.classId);
        section.PutBytes(std::string_view(reinterpret_cast<const char*>(document.bytes.data()), document.bytes.size()));
        PutSection(out, kDocumentTag, section.Bytes());
    }
    PutSection(out, kEndTag, {});
    // Bytes returns a reference, so without the move the whole file would be copied.
    return std::move(out.Bytes());
}

// Reads section after section until the end section and refuses the file at the first problem. The
// flags record which sections have been seen and so enforce their order and that each appears
// once; module documents alone may repeat.
HostDocumentContents DecodeHostDocument(const std::string& bytes, const std::string& name)
{
    Decoder in(bytes, name);
    // The size is tested first, so that memcmp does not read past a file shorter than the magic.
    if (bytes.size() < sizeof HDF::Magic || std::memcmp(bytes.data(), HDF::Magic, sizeof HDF::Magic) != 0)
        in.Fail("not a Cardivue host document (no CVHDOC header)");
    in.GetBytes(sizeof HDF::Magic, "the header");
    const uint32_t version = in.Get<uint32_t>("the version");
    if (version < kOldestVersion || version > HDF::Version)
        in.Fail("format version " + std::to_string(version) + " is not supported (this program reads versions " +
                std::to_string(kOldestVersion) + " to " + std::to_string(HDF::Version) + ")");

    HostDocumentContents contents;
    contents.version = version;
    bool haveRecording = false;
    bool haveComments = false;
    bool haveRate = false;
    bool haveSampled = false;
    for (;;) {
        const size_t start = in.Offset();
        const std::string tag(in.GetBytes(4, "a section tag"));
        const uint64_t length = in.Get<uint64_t>("a section length");
        // Tested here although GetBytes would refuse it too, because this message can name the
        // section, its place and both sizes.
        if (length > in.Left())
            in.Fail("section '" + Printable(tag) + "' at byte " + std::to_string(start) + " claims " +
                    std::to_string(length) + " bytes, but only " + std::to_string(in.Left()) + " follow");
        const std::string_view payload = in.GetBytes(length, "a section");
        const uint32_t crc = in.Get<uint32_t>("a section checksum");
        // Compared before the payload is interpreted, so damaged bytes are reported as damage and
        // not as some odd field value.
        if (crc != Crc32(payload))
            in.Fail("section '" + Printable(tag) + "' at byte " + std::to_string(start) +
                    " is damaged (checksum mismatch)");
        const std::string where = name + ": section '" + Printable(tag) + "'";

        if (tag == kEndTag) {
            if (length != 0)
                in.Fail("the end section is not empty");
            // The only way out of the loop without an error: a file cut off before its end section
            // fails at the next tag or length.
            break;
        }
        if (tag == kRecordingTag) {
            if (haveRecording)
                in.Fail("a second recording section");
            contents.recording = DecodeRecordingPath(payload, Decoder(payload, where));
            haveRecording = true;
        } else if (tag == kRecordingCheckTag) {
            // The check may stand only between the recording and the sections after it. It has no
            // flag of its own: the optional value already filled shows a second one.
            if (version < kFirstVersionWithCheck || !haveRecording || haveComments || haveRate || haveSampled ||
                contents.recordingCheck)
                in.Fail("the recording check section is out of place");
            Decoder check(payload, where);
            RecordingCheck value;
            value.samples = check.Get<uint64_t>("the recording's sample count");
            value.headerCrc = check.Get<uint32_t>("the recording's header checksum");
            if (check.Left() != 0)
                check.Fail(std::to_string(check.Left()) + " stray bytes after the header checksum");
            contents.recordingCheck = value;
        } else if (tag == kRateTag) {
            // The rate is optional but must come before the sampled blocks and the comments.
            if (version < HDF::FirstVersionWithRate || !haveRecording || haveRate || haveSampled || haveComments)
                in.Fail("the rate section is out of place");
            Decoder rate(payload, where);
            const double value = rate.GetReal("the recording's sample rate");
            if (rate.Left() != 0)
                rate.Fail(std::to_string(rate.Left()) + " stray bytes after the sample rate");
            if (!(value > 0.0) || !std::isfinite(value))
                rate.Fail("the sample rate is not a positive number of Hz");
            contents.recordingRate = value;
            haveRate = true;
        } else if (tag == kSampledTag) {
            if (version < HDF::FirstVersionWithRate || !haveRecording || haveSampled || haveComments)
                in.Fail("the sampled blocks section is out of place");
            contents.sampledBlocks = DecodeSampledBlocks(payload, where);
            haveSampled = true;
        } else if (tag == kCommentsTag) {
            if (!haveRecording || haveComments)
                in.Fail("the comments section is out of order");
            contents.comments = DecodeComments(payload, where);
            haveComments = true;
        } else if (tag == kDocumentTag) {
            // The comments section is written even when there are no comments, so a module
            // document can rely on it having come first. Since comments need the recording, this
            // test covers that as well.
            if (!haveComments)
                in.Fail("a module document section before the comments section");
            Decoder section(payload, where);
            HostModuleStream document;
            document.classId = section.GetGuid("the document's class");
            // Takes what is left after the class id; a payload of exactly 16 bytes gives an empty
            // stream.
            const std::string_view stream = section.GetBytes(section.Left(), "the document's stream");
            document.bytes.assign(stream.begin(), stream.end());
            contents.documents.push_back(std::move(document));
        } else {
            in.Fail("unknown section '" + Printable(tag) + "' at byte " + std::to_string(start));
        }
    }
    // Without a recording section the comments section would have been refused, so the recording
    // is named first as the missing one.
    if (!haveRecording || !haveComments)
        in.Fail(std::string("the ") + (haveRecording ? "comments" : "recording") + " section is missing");
    if (in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " stray bytes after the end section");
    return contents;
}

void WriteHostDocumentFile(const std::filesystem::path& path, const HostDocumentContents& contents)
{
    try {
        // The contents are encoded in full before ReplaceFile is called, so an encoding error
        // leaves the file at path untouched.
        ReplaceFile(path, EncodeHostDocument(contents));
    } catch (const InterruptedError&) {
        // Passed on unchanged, so that a caller can tell an interruption from a failed save.
        throw;
    } catch (const CliError& error) {
        throw HostDocumentFileError(std::string("cannot save ") + path.string() + ": " + error.what());
    }
}

// Sums the samples of the blocks that come from the file and takes a checksum of its header.
// Blocks sampled into the document are not in that file: with blocks of 1000, 2000 and 500 samples
// and fileBlocks 2 the sum is 3000.
RecordingCheck MakeRecordingCheck(const std::filesystem::path& recordingFile, const hostrec::Recording& recording,
                                  std::optional<size_t> fileBlocks)
{
    RecordingCheck check;
    // A fileBlocks beyond the recording is cut to its block count, so the loop stays inside the
    // vector.
    const size_t blocks = std::min(fileBlocks.value_or(recording.blocks.size()), recording.blocks.size());
    for (size_t b = 0; b < blocks; ++b)
        check.samples += recording.blocks[b].SampleCount(0);
    // A WFDB header whole; of any other file its first line, which names the columns.
    std::ifstream in(recordingFile, std::ios::binary);
    std::string header;
    // The extension is compared in lower case, so ".HEA" counts as a WFDB header too.
    if (LowerExtension(recordingFile) == ".hea")
        header.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else
        std::getline(in, header);
    // For a first line, std::getline drops the line feed but keeps a carriage return, so changing
    // a file's line ends from CRLF to LF changes the checksum.
    check.headerCrc = Crc32(header);
    return check;
}

HostDocumentContents ReadHostDocumentFile(const std::filesystem::path& path)
{
    std::string bytes;
    try {
        // The read is bounded by the same memory limit as for samples, and the whole file is held
        // in memory while it is decoded.
        bytes = hostrec::ReadRecordingFile(path, hostrec::SampleMemoryLimit());
    } catch (const hostrec::RecordingError& error) {
        // The reader's message starts with the file's name; this one names its whole path.
        std::string problem = error.what();
        const std::string name = path.filename().string() + ": ";
        // Searching backwards from position 0 can match only at the start, so the name is removed
        // there and nowhere else in the message.
        if (problem.rfind(name, 0) == 0)
            problem.erase(0, name.size());
        throw HostDocumentFileError(path.string() + ": " + problem);
    }
    return DecodeHostDocument(bytes, path.string());
}

} // namespace cli
