#include "host/cli/HostDocumentFile.h"

#include "host/cli/CliError.h"
#include "host/cli/Interrupt.h"
#include "host/cli/OutputFiles.h"
#include "host/recording/RecordingError.h"
#include "host/recording/RecordingFile.h"
#include "platform/win32/CodePage.h"

#include <boost/crc.hpp>

#include <algorithm>
#include <array>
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

constexpr std::string_view kRecordingTag = "RECD";
constexpr std::string_view kRecordingCheckTag = "RCHK";
// The first version whose files hold the recording check.
constexpr uint32_t kFirstVersionWithCheck = 3;
constexpr uint32_t kOldestVersion = 2;
constexpr std::string_view kCommentsTag = "CMNT";
constexpr std::string_view kDocumentTag = "MDOC";
constexpr std::string_view kEndTag = "END ";
// Bytes of one comment before its text.
constexpr size_t kCommentFixedBytes = 4 + 4 + 4 + 4 + 16 + 2 + 4 + 4;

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
        const auto u = static_cast<U>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFFu));
    }
    void PutGuid(const GUID& guid)
    {
        Put(guid.Data1);
        Put(guid.Data2);
        Put(guid.Data3);
        bytes_.append(reinterpret_cast<const char*>(guid.Data4), sizeof guid.Data4);
    }
    void PutBytes(std::string_view bytes) { bytes_.append(bytes); }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};

// Reads fixed-size values from a byte span; every shortfall is an error naming what was being read.
class Decoder {
public:
    Decoder(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    template <class T>
    T Get(const char* what)
    {
        Need(sizeof(T), what);
        std::make_unsigned_t<T> u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += sizeof(T);
        return static_cast<T>(u);
    }
    GUID GetGuid(const char* what)
    {
        GUID guid{};
        Need(16, what);
        guid.Data1 = Get<uint32_t>(what);
        guid.Data2 = Get<uint16_t>(what);
        guid.Data3 = Get<uint16_t>(what);
        std::memcpy(guid.Data4, bytes_.data() + at_, sizeof guid.Data4);
        at_ += sizeof guid.Data4;
        return guid;
    }
    std::string_view GetBytes(uint64_t count, const char* what)
    {
        Need(count, what);
        const std::string_view part = bytes_.substr(at_, static_cast<size_t>(count));
        at_ += static_cast<size_t>(count);
        return part;
    }
    size_t Left() const { return bytes_.size() - at_; }
    size_t Offset() const { return at_; }

    [[noreturn]] void Fail(const std::string& problem) const { throw HostDocumentFileError(where_ + ": " + problem); }

private:
    void Need(uint64_t count, const char* what) const
    {
        if (count > Left())
            Fail(std::string("the file ends inside ") + what + " (at byte " + std::to_string(at_) + ")");
    }

    std::string_view bytes_;
    size_t at_ = 0;
    std::string where_;
};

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
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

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
        if (c.block < 0 || c.position < 0 || c.channel < -1)
            in.Fail("comment " + std::to_string(i + 1) + " has a negative block, position or channel");
        comments.push_back(std::move(c));
    }
    if (in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " stray bytes after the last comment");
    return comments;
}

} // namespace

std::string EncodeHostDocument(const HostDocumentContents& contents)
{
    Encoder out;
    out.PutBytes(std::string_view(HDF::Magic, sizeof HDF::Magic));
    out.Put(HDF::Version);

    PutSection(out, kRecordingTag, contents.recording.string());
    if (contents.recordingCheck) {
        Encoder check;
        check.Put(contents.recordingCheck->samples);
        check.Put(contents.recordingCheck->headerCrc);
        PutSection(out, kRecordingCheckTag, check.Bytes());
    }

    Encoder comments;
    comments.Put(static_cast<uint32_t>(contents.comments.size()));
    for (const hostrec::CommentRecord& c : contents.comments) {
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

    for (const HostModuleStream& document : contents.documents) {
        Encoder section;
        section.PutGuid(document.classId);
        section.PutBytes(std::string_view(reinterpret_cast<const char*>(document.bytes.data()), document.bytes.size()));
        PutSection(out, kDocumentTag, section.Bytes());
    }
    PutSection(out, kEndTag, {});
    return std::move(out.Bytes());
}

HostDocumentContents DecodeHostDocument(const std::string& bytes, const std::string& name)
{
    Decoder in(bytes, name);
    if (bytes.size() < sizeof HDF::Magic || std::memcmp(bytes.data(), HDF::Magic, sizeof HDF::Magic) != 0)
        in.Fail("not a Cardivue host document (no CVHDOC header)");
    in.GetBytes(sizeof HDF::Magic, "the header");
    const uint32_t version = in.Get<uint32_t>("the version");
    if (version < kOldestVersion || version > HDF::Version)
        in.Fail("format version " + std::to_string(version) + " is not supported (this program reads versions " +
                std::to_string(kOldestVersion) + " to " + std::to_string(HDF::Version) + ")");

    HostDocumentContents contents;
    bool haveRecording = false;
    bool haveComments = false;
    for (;;) {
        const size_t start = in.Offset();
        const std::string tag(in.GetBytes(4, "a section tag"));
        const uint64_t length = in.Get<uint64_t>("a section length");
        if (length > in.Left())
            in.Fail("section '" + Printable(tag) + "' at byte " + std::to_string(start) + " claims " +
                    std::to_string(length) + " bytes, but only " + std::to_string(in.Left()) + " follow");
        const std::string_view payload = in.GetBytes(length, "a section");
        const uint32_t crc = in.Get<uint32_t>("a section checksum");
        if (crc != Crc32(payload))
            in.Fail("section '" + Printable(tag) + "' at byte " + std::to_string(start) +
                    " is damaged (checksum mismatch)");
        const std::string where = name + ": section '" + Printable(tag) + "'";

        if (tag == kEndTag) {
            if (length != 0)
                in.Fail("the end section is not empty");
            break;
        }
        if (tag == kRecordingTag) {
            if (haveRecording)
                in.Fail("a second recording section");
            if (payload.empty())
                in.Fail("the recording section names no recording");
            contents.recording = std::filesystem::path(std::string(payload));
            haveRecording = true;
        } else if (tag == kRecordingCheckTag) {
            if (version < kFirstVersionWithCheck || !haveRecording || haveComments || contents.recordingCheck)
                in.Fail("the recording check section is out of place");
            Decoder check(payload, where);
            RecordingCheck value;
            value.samples = check.Get<uint64_t>("the recording's sample count");
            value.headerCrc = check.Get<uint32_t>("the recording's header checksum");
            if (check.Left() != 0)
                check.Fail(std::to_string(check.Left()) + " stray bytes after the header checksum");
            contents.recordingCheck = value;
        } else if (tag == kCommentsTag) {
            if (!haveRecording || haveComments)
                in.Fail("the comments section is out of order");
            contents.comments = DecodeComments(payload, where);
            haveComments = true;
        } else if (tag == kDocumentTag) {
            if (!haveComments)
                in.Fail("a module document section before the comments section");
            Decoder section(payload, where);
            HostModuleStream document;
            document.classId = section.GetGuid("the document's class");
            const std::string_view stream = section.GetBytes(section.Left(), "the document's stream");
            document.bytes.assign(stream.begin(), stream.end());
            contents.documents.push_back(std::move(document));
        } else {
            in.Fail("unknown section '" + Printable(tag) + "' at byte " + std::to_string(start));
        }
    }
    if (!haveRecording || !haveComments)
        in.Fail(std::string("the ") + (haveRecording ? "comments" : "recording") + " section is missing");
    if (in.Left() != 0)
        in.Fail(std::to_string(in.Left()) + " stray bytes after the end section");
    return contents;
}

void WriteHostDocumentFile(const std::filesystem::path& path, const HostDocumentContents& contents)
{
    try {
        ReplaceFile(path, EncodeHostDocument(contents));
    } catch (const InterruptedError&) {
        throw;
    } catch (const CliError& error) {
        throw HostDocumentFileError(std::string("cannot save ") + path.string() + ": " + error.what());
    }
}

RecordingCheck MakeRecordingCheck(const std::filesystem::path& recordingFile, const hostrec::Recording& recording)
{
    RecordingCheck check;
    for (const hostrec::Block& block : recording.blocks)
        check.samples += block.SampleCount(0);
    // A WFDB header whole; of any other file its first line, which names the columns.
    std::ifstream in(recordingFile, std::ios::binary);
    std::string header;
    if (LowerExtension(recordingFile) == ".hea")
        header.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else
        std::getline(in, header);
    check.headerCrc = Crc32(header);
    return check;
}

HostDocumentContents ReadHostDocumentFile(const std::filesystem::path& path)
{
    std::string bytes;
    try {
        bytes = hostrec::ReadRecordingFile(path, hostrec::SampleMemoryLimit());
    } catch (const hostrec::RecordingError& error) {
        // The reader's message starts with the file's name; this one names its whole path.
        std::string problem = error.what();
        const std::string name = path.filename().string() + ": ";
        if (problem.rfind(name, 0) == 0)
            problem.erase(0, name.size());
        throw HostDocumentFileError(path.string() + ": " + problem);
    }
    return DecodeHostDocument(bytes, path.string());
}

} // namespace cli
