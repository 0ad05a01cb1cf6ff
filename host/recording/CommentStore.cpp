#include "host/recording/CommentStore.h"

#include "core/SimpleUnknownImp.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Framework.h"
#include "platform/hostsdk/Guids.h"

#include <algorithm>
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

// One comment: what the host keeps of it, and the IEventComment and IEventCommentInfo the module reads it
// through.
class CommentStore::Comment final : public SimpleUnknownImp2<IEventComment, IEventCommentInfo> {
public:
    Comment(CommentRecord record, const CommentStore& store) : record_(std::move(record)), store_(&store) {}

    const CommentRecord& Record() const noexcept { return record_; }
    // The store is gone: the kind can no longer be turned into an id of this run.
    void Orphan() noexcept { store_ = nullptr; }

    STDMETHODIMP GetText(BSTR* text) override
    {
        if (text == nullptr)
            return E_POINTER;
        *text = SysAllocString(record_.text.c_str());
        return *text != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetKind(LONG* kind) override
    {
        if (kind == nullptr)
            return E_POINTER;
        *kind = 0;
        if (store_ == nullptr)
            return E_UNEXPECTED;
        try {
            *kind = store_->IdOf(record_.kind);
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
    CommentRecord record_;
    const CommentStore* store_;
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

CommentStore::CommentStore(KindRegistry registry) : registry_(std::move(registry)) {}

CommentStore::~CommentStore()
{
    for (Comment* comment : comments_) {
        comment->Orphan();
        comment->Release();
    }
}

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

void CommentStore::Add(LONG channel, LONG position, LONG block, LONG kind, COLORREF colour, std::wstring text)
{
    AddStored({block, position, channel, std::move(text), colour, KindOf(kind)});
}

void CommentStore::AddStored(CommentRecord record)
{
    // After every comment at the same or an earlier point: equal points keep the order of adding.
    const auto before = [](const CommentRecord& r, const Comment* c) {
        const CommentRecord& o = c->Record();
        return std::pair(r.block, r.position) < std::pair(o.block, o.position);
    };
    // An analysis adds its comments in order: most go after the last one, found without a search (whose
    // steps would each visit another comment in memory).
    const auto at = comments_.empty() || !before(record, comments_.back())
                        ? comments_.end()
                        : std::upper_bound(comments_.begin(), comments_.end(), record, before);
    auto* comment = new Comment(std::move(record), *this);
    comment->AddRef();
    comments_.insert(at, comment);
    Changed();
}

void CommentStore::AddUserComment(std::wstring text, LONG channel, LONG position, LONG block)
{
    AddStored({block, position, channel, std::move(text), 0, {}, EventComment::UserComment});
}

std::size_t CommentStore::RemoveAll(LONG kind)
{
    const CommentKind stored = kind == 0 ? CommentKind{} : KindOf(kind);
    std::vector<Comment*> kept;
    std::vector<Comment*> gone;
    for (Comment* comment : comments_)
        (kind == 0 || comment->Record().kind == stored ? gone : kept).push_back(comment);
    comments_ = std::move(kept);
    for (Comment* comment : gone) {
        comment->Orphan();
        comment->Release();
    }
    if (!gone.empty())
        Changed();
    return gone.size();
}

std::vector<KVT::COMPtr<IEventComment>> CommentStore::Find(LONG channel, LONG first, LONG last, LONG kind) const
{
    const CommentKind stored = kind == 0 ? CommentKind{} : KindOf(kind);
    std::vector<KVT::COMPtr<IEventComment>> found;
    for (Comment* comment : comments_) {
        const CommentRecord& r = comment->Record();
        if ((channel == -1 || r.channel == channel) && r.position >= first && r.position <= last &&
            (kind == 0 || r.kind == stored))
            found.emplace_back(comment);
    }
    return found;
}

std::vector<KVT::COMPtr<IEventComment>> CommentStore::FindFrom(LONG channel, LONG position, LONG block) const
{
    const auto from = std::lower_bound(comments_.begin(), comments_.end(), std::pair(block, position),
                                       [](const Comment* c, const std::pair<LONG, LONG>& point) {
                                           const CommentRecord& r = c->Record();
                                           return std::pair(r.block, r.position) < point;
                                       });
    std::vector<KVT::COMPtr<IEventComment>> found;
    for (auto it = from; it != comments_.end(); ++it) {
        if (channel == -1 || (*it)->Record().channel == channel)
            found.emplace_back(*it);
    }
    return found;
}

KVT::COMPtr<IEventComment> CommentStore::At(std::size_t index) const
{
    return index < comments_.size() ? KVT::COMPtr<IEventComment>(comments_[index]) : nullptr;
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
    list.reserve(comments_.size());
    for (const Comment* comment : comments_)
        list.push_back(comment->Record());
    return list;
}

void CommentStore::ForEach(const std::function<void(const CommentRecord&)>& visit) const
{
    for (const Comment* comment : comments_)
        visit(comment->Record());
}

void CommentStore::Changed()
{
    if (batchDepth_ > 0)
        pendingRedraw_ = true;
    else
        ++redraws_;
}

} // namespace hostrec
