#include "host/recording/CommentStore.h"

#include "core/SimpleUnknownImp.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Guids.h"
#include "platform/win32/CodePage.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>

namespace hostrec {

namespace {

std::string KindText(LONG kind)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(kind));
    return text;
}

// The framework's id registry, or null while no framework is registered. No reference is kept: the
// framework object lives as long as its library.
IIdRegistry* FrameworkIds()
{
    void* found = nullptr;
    if (FAILED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_IIdRegistry, &found)) || !found)
        return nullptr;
    auto* ids = static_cast<IIdRegistry*>(found);
    ids->Release();
    return ids;
}

} // namespace

KindRegistry KindRegistry::Framework()
{
    KindRegistry registry;
    registry.guidOf = [](USHORT id) -> std::optional<GUID> {
        IIdRegistry* ids = FrameworkIds();
        const GUID* guid = nullptr;
        if (ids == nullptr || FAILED(ids->GetIdGuid(id, &guid)) || guid == nullptr)
            return std::nullopt;
        return *guid;
    };
    registry.idOf = [](const GUID& guid) -> std::optional<USHORT> {
        IIdRegistry* ids = FrameworkIds();
        USHORT id = 0;
        if (ids == nullptr || FAILED(ids->GetGuidId(guid, &id)) || id == 0)
            return std::nullopt;
        return id;
    };
    return registry;
}

namespace {

// The arena's texts are UTF-8. A wide character that is no code point (a lone surrogate, a value past
// 0x10FFFF) is kept in the same scheme's longer forms, so that every text comes back as it was given.
std::size_t Utf8Length(std::wstring_view text)
{
    std::size_t bytes = 0;
    for (const wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : c < 0x200000 ? 4 : c < 0x4000000 ? 5 : c < 0x80000000u ? 6 : 7;
    }
    return bytes;
}

char* EncodeUtf8(std::wstring_view text, char* out)
{
    for (const wchar_t wc : text) {
        const auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        // The lead byte's marker and the count of continuation bytes.
        int more = c < 0x800 ? 1 : c < 0x10000 ? 2 : c < 0x200000 ? 3 : c < 0x4000000 ? 4 : c < 0x80000000u ? 5 : 6;
        const unsigned lead = (0xFF00u >> (more + 1)) & 0xFFu;
        *out++ = static_cast<char>(lead | (more == 6 ? 0u : c >> (6 * more)));
        while (more-- > 0)
            *out++ = static_cast<char>(0x80u | ((c >> (6 * more)) & 0x3Fu));
    }
    return out;
}

void DecodeUtf8(std::string_view bytes, std::wstring& out)
{
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i++]);
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            continue;
        }
        int more = lead >= 0xFE ? 6 : lead >= 0xFC ? 5 : lead >= 0xF8 ? 4 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
        std::uint32_t c = more == 6 ? 0u : lead & (0x7Fu >> (more + 1));
        while (more-- > 0 && i < bytes.size())
            c = (c << 6) | (static_cast<unsigned char>(bytes[i++]) & 0x3Fu);
        out.push_back(static_cast<wchar_t>(c));
    }
}

} // namespace

// What handed-out comments know of their store: whether it is still there, and the comments alive, so
// that removing a comment can orphan the objects that show it.
struct CommentStore::Link {
    const CommentStore* store = nullptr;
    Comment* first = nullptr; // the live objects, a list through Comment::next_
};

// One comment as the module reads it through IEventComment and IEventCommentInfo: a copy made when it was
// asked for, which stays readable after the comment is removed (its kind no longer can be turned into an
// id of this run then). It keeps the stored UTF-8 and makes the wide text only when it is read: a reader
// that looks for a few comments among many reads the others' places and flags alone.
class CommentStore::Comment final : public SimpleUnknownImp2<IEventComment, IEventCommentInfo> {
public:
    Comment(CommentRecord record, std::string_view utf8, std::uint32_t serial, std::shared_ptr<Link> link)
        : record_(std::move(record)), utf8_(utf8), serial_(serial), link_(std::move(link))
    {
        next_ = link_->first;
        if (next_ != nullptr)
            next_->previous_ = this;
        link_->first = this;
    }
    ~Comment() override
    {
        (previous_ != nullptr ? previous_->next_ : link_->first) = next_;
        if (next_ != nullptr)
            next_->previous_ = previous_;
    }

    std::uint32_t Serial() const noexcept { return serial_; }
    Comment* Next() const noexcept { return next_; }
    void Orphan() noexcept { orphan_ = true; }

    STDMETHODIMP GetText(BSTR* text) override
    {
        if (text == nullptr)
            return E_POINTER;
        std::wstring wide;
        DecodeUtf8(utf8_, wide);
        *text = SysAllocString(wide.c_str());
        return *text != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetKind(LONG* kind) override
    {
        if (kind == nullptr)
            return E_POINTER;
        *kind = 0;
        if (orphan_ || link_->store == nullptr)
            return E_UNEXPECTED;
        try {
            *kind = link_->store->IdOf(record_.kind);
        } catch (const std::exception&) {
            return E_FAIL;
        }
        return S_OK;
    }

    STDMETHODIMP GetPlace(LONG* position, LONG* block) override
    {
        if (position == nullptr || block == nullptr)
            return E_POINTER;
        *position = record_.position;
        *block = record_.block;
        return S_OK;
    }
    STDMETHODIMP GetChannel(LONG* channel) override
    {
        if (channel == nullptr)
            return E_POINTER;
        *channel = record_.channel;
        return S_OK;
    }
    STDMETHODIMP GetFlags(ULONG* flags) override
    {
        if (flags == nullptr)
            return E_POINTER;
        *flags = record_.flags;
        return S_OK;
    }

private:
    CommentRecord record_; // without its text
    std::string utf8_;
    std::uint32_t serial_;
    bool orphan_ = false;
    std::shared_ptr<Link> link_;
    Comment* previous_ = nullptr;
    Comment* next_ = nullptr;
};

namespace {

class CommentEnum final : public SimpleUnknownImp1<IEventCommentEnum> {
public:
    explicit CommentEnum(std::vector<KVT::COMPtr<IEventComment>> comments) : comments_(std::move(comments)) {}

    STDMETHODIMP Next(IEventComment** comment) override
    {
        if (comment == nullptr)
            return E_POINTER;
        if (next_ >= comments_.size()) {
            *comment = nullptr;
            return S_FALSE;
        }
        *comment = KVT::COMPtr<IEventComment>(comments_[next_++]).Detach();
        return S_OK;
    }

private:
    std::vector<KVT::COMPtr<IEventComment>> comments_;
    std::size_t next_ = 0;
};

} // namespace

KVT::COMPtr<IEventCommentEnum> MakeCommentEnum(std::vector<KVT::COMPtr<IEventComment>> comments)
{
    return KVT::COMPtr<IEventCommentEnum>(new CommentEnum(std::move(comments)));
}

CommentStore::CommentStore(KindRegistry registry)
    : registry_(std::move(registry)), kinds_{CommentKind{}}, link_(std::make_shared<Link>())
{
    link_->store = this;
}

CommentStore::~CommentStore() { link_->store = nullptr; }

CommentKind CommentStore::KindOf(LONG kind) const
{
    if (kind == 0)
        return {};
    const auto registryId = static_cast<USHORT>(static_cast<ULONG>(kind) >> 16);
    const std::optional<GUID> guid = registry_.guidOf ? registry_.guidOf(registryId) : std::nullopt;
    if (!guid)
        throw std::invalid_argument("comment kind " + KindText(kind) + ": registry id " +
                                    std::to_string(registryId) + " is not known");
    return {*guid, static_cast<USHORT>(static_cast<ULONG>(kind) & 0xFFFFu)};
}

LONG CommentStore::IdOf(const CommentKind& kind) const
{
    if (kind == CommentKind{})
        return 0;
    const std::optional<USHORT> id = registry_.idOf ? registry_.idOf(kind.guid) : std::nullopt;
    if (!id)
        throw std::runtime_error("comment kind: the id registry gives no id for its GUID");
    return static_cast<LONG>((static_cast<ULONG>(*id) << 16) | kind.number);
}

std::uint32_t CommentStore::KindIndex(const CommentKind& kind)
{
    const auto found = std::find(kinds_.begin(), kinds_.end(), kind);
    if (found != kinds_.end())
        return static_cast<std::uint32_t>(found - kinds_.begin());
    kinds_.push_back(kind);
    return static_cast<std::uint32_t>(kinds_.size() - 1);
}

char* CommentStore::Reserve(std::size_t bytes)
{
    constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    if (bytes > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("a comment of more than 4 GB");
    if (chunks_.empty() || chunkSize_ - chunkUsed_ < bytes) {
        chunkSize_ = std::max(kChunkBytes, bytes);
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(chunkSize_));
        chunkUsed_ = 0;
    }
    char* at = chunks_.back().get() + chunkUsed_;
    chunkUsed_ += bytes;
    return at;
}

const char* CommentStore::Store(std::wstring_view text, std::uint32_t& length)
{
    const std::size_t bytes = Utf8Length(text);
    char* at = Reserve(bytes);
    EncodeUtf8(text, at);
    length = static_cast<std::uint32_t>(bytes);
    return at;
}

void CommentStore::SetFields(const Entry& entry, CommentRecord& record) const
{
    record.block = entry.block;
    record.position = entry.position;
    record.channel = entry.channel;
    record.colour = entry.colour;
    record.kind = kinds_[entry.kind];
    record.flags = entry.flags;
}

CommentRecord CommentStore::RecordOf(const Entry& entry) const
{
    CommentRecord record;
    SetFields(entry, record);
    DecodeUtf8(std::string_view(entry.text, entry.length), record.text);
    return record;
}

KVT::COMPtr<IEventComment> CommentStore::Object(const Entry& entry) const
{
    CommentRecord record;
    SetFields(entry, record);
    return KVT::COMPtr<IEventComment>(
        new Comment(std::move(record), std::string_view(entry.text, entry.length), entry.serial, link_));
}

void CommentStore::Add(LONG channel, LONG position, LONG block, LONG kind, COLORREF colour, std::wstring text)
{
    // A run adds its markers with one kind: the registry is asked once.
    if (kind == 0 || kind != lastKind_) {
        const std::uint32_t index = KindIndex(KindOf(kind));
        lastKind_ = kind;
        lastKindIndex_ = index;
    }
    Entry entry{block, position, channel, colour, 0, lastKindIndex_, 0, 0, nullptr};
    entry.text = Store(text, entry.length);
    Insert(entry);
}

void CommentStore::AddStored(CommentRecord record)
{
    Entry entry{record.block, record.position, record.channel, record.colour, record.flags, KindIndex(record.kind), 0, 0, nullptr};
    entry.text = Store(record.text, entry.length);
    Insert(entry);
}

void CommentStore::Insert(const Entry& entry)
{
    // After every comment at the same or an earlier point: equal points keep the order of adding.
    const auto before = [](const Entry& r, const Entry& o) {
        return std::pair(r.block, r.position) < std::pair(o.block, o.position);
    };
    Entry stored = entry;
    stored.serial = nextSerial_++;
    // An analysis adds its comments in order: most go after the last one, found without a search.
    if (entries_.empty() || !before(stored, entries_.back()))
        entries_.push_back(stored);
    else
        entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), stored, before), stored);
    Changed();
}

void CommentStore::AddUserComment(std::wstring text, LONG channel, LONG position, LONG block)
{
    AddStored({block, position, channel, std::move(text), 0, {}, EventComment::UserComment});
}

std::size_t CommentStore::RemoveAll(LONG kind)
{
    const std::optional<std::uint32_t> index = [&]() -> std::optional<std::uint32_t> {
        if (kind == 0)
            return std::nullopt;
        const CommentKind stored = KindOf(kind);
        const auto found = std::find(kinds_.begin(), kinds_.end(), stored);
        return found != kinds_.end() ? std::optional(static_cast<std::uint32_t>(found - kinds_.begin()))
                                     : std::optional(std::numeric_limits<std::uint32_t>::max());
    }();
    const auto goes = [&](const Entry& e) { return !index || e.kind == *index; };
    std::vector<std::uint32_t> gone; // serials, in order of adding only where objects are out
    const bool objectsOut = link_->first != nullptr;
    std::size_t removed = 0;
    for (const Entry& e : entries_)
        if (goes(e)) {
            ++removed;
            if (objectsOut)
                gone.push_back(e.serial);
        }
    if (removed == 0)
        return 0;
    // The kept texts move to a new arena, so that removed comments leave no bytes behind.
    std::deque<Entry> kept;
    std::vector<std::unique_ptr<char[]>> oldChunks = std::move(chunks_);
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
    for (const Entry& e : entries_)
        if (!goes(e)) {
            Entry moved = e;
            char* at = Reserve(e.length);
            std::copy(e.text, e.text + e.length, at);
            moved.text = at;
            kept.push_back(moved);
        }
    entries_ = std::move(kept);
    oldChunks.clear();
    if (objectsOut) {
        std::sort(gone.begin(), gone.end());
        for (Comment* c = link_->first; c != nullptr; c = c->Next())
            if (std::binary_search(gone.begin(), gone.end(), c->Serial()))
                c->Orphan();
    }
    Changed();
    return removed;
}

std::vector<KVT::COMPtr<IEventComment>> CommentStore::Find(LONG channel, LONG first, LONG last, LONG kind) const
{
    const CommentKind stored = kind == 0 ? CommentKind{} : KindOf(kind);
    std::vector<KVT::COMPtr<IEventComment>> found;
    for (const Entry& e : entries_)
        if (Matches(e, channel) && e.position >= first && e.position <= last && (kind == 0 || kinds_[e.kind] == stored))
            found.push_back(Object(e));
    return found;
}

std::vector<KVT::COMPtr<IEventComment>> CommentStore::FindFrom(LONG channel, LONG position, LONG block) const
{
    const auto from = std::lower_bound(entries_.begin(), entries_.end(), std::pair(block, position),
                                       [](const Entry& e, const std::pair<LONG, LONG>& point) {
                                           return std::pair(e.block, e.position) < point;
                                       });
    std::vector<KVT::COMPtr<IEventComment>> found;
    for (auto it = from; it != entries_.end(); ++it)
        if (Matches(*it, channel))
            found.push_back(Object(*it));
    return found;
}

KVT::COMPtr<IEventComment> CommentStore::At(std::size_t index) const
{
    return index < entries_.size() ? Object(entries_[index]) : nullptr;
}

HRESULT CommentStore::EndBatch()
{
    if (batchDepth_ == 0)
        return S_FALSE;
    if (--batchDepth_ == 0 && std::exchange(pendingRedraw_, false))
        ++redraws_;
    return S_OK;
}

std::vector<CommentRecord> CommentStore::List() const
{
    std::vector<CommentRecord> list;
    list.reserve(entries_.size());
    for (const Entry& e : entries_)
        list.push_back(RecordOf(e));
    return list;
}

void CommentStore::ForEach(const std::function<void(const CommentRecord&)>& visit) const
{
    // One record, refilled for each comment: its text keeps its buffer.
    CommentRecord record;
    for (const Entry& e : entries_) {
        SetFields(e, record);
        DecodeUtf8(std::string_view(e.text, e.length), record.text);
        visit(record);
    }
}

void CommentStore::ForEachUtf8(const std::function<void(const CommentRecord&, std::string_view)>& visit) const
{
    CommentRecord record;
    std::wstring wide;
    std::string converted;
    for (const Entry& e : entries_) {
        SetFields(e, record);
        const std::string_view stored(e.text, e.length);
        // A text without a byte of 0xED or more holds only characters below U+D000, whose stored bytes are
        // their UTF-8; any other (a surrogate or a value past 0x10FFFF among them) is converted.
        if (std::none_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xED; })) {
            visit(record, stored);
            continue;
        }
        DecodeUtf8(stored, wide);
        converted = platform::WideToUtf8(wide);
        visit(record, converted);
    }
}

void CommentStore::Changed()
{
    if (batchDepth_ > 0)
        pendingRedraw_ = true;
    else
        ++redraws_;
}

} // namespace hostrec
