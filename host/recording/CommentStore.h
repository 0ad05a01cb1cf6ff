// The comments of a recording, as the data document's IEventCommentContainer keeps them.
//
// Comments are kept sorted by block, then position, then order of adding. A comment's kind arrives as a
// host id of this run ((registry id of a GUID << 16) | number); it is stored as that GUID and number, so
// that comments read back in a later run (where the GUID may have another registry id) keep their kind.
// The kind registry turns GUIDs into registry ids and back; by default it is the framework's id registry.
//
// Changes made outside a batch redraw the host's data view at once; changes inside nested batches redraw
// it once, when the outermost batch ends. The redraws are counted.
//
// A recording can carry a comment per beat for days, so the store keeps each comment as a small entry and
// its text as UTF-8 in an arena of large chunks; the IEventComment objects the module reads are made when
// it asks for comments, each with its own copy of the comment.
#pragma once

#include "core/COMPtr.h"
#include "platform/hostsdk/DataDocument.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hostrec {

// GUID <-> 16-bit registry id lookups for comment kinds.
struct KindRegistry {
    std::function<std::optional<GUID>(USHORT id)> guidOf;
    std::function<std::optional<USHORT>(const GUID& guid)> idOf;

    // Lookups through the framework's IIdRegistry (CLSID_HFWFrameWork); each fails while none is
    // registered.
    static KindRegistry Framework();
};

// A comment kind in a form that stays valid across runs. A kind of 0 (no kind) has a null GUID.
struct CommentKind {
    GUID guid{};
    USHORT number = 0;

    friend bool operator==(const CommentKind&, const CommentKind&) = default;
};

// One comment as the host lists it.
struct CommentRecord {
    LONG block = 0;
    LONG position = 0;
    LONG channel = -1;
    std::wstring text;
    COLORREF colour = 0;
    CommentKind kind;
    ULONG flags = 0; // EventComment::UserComment for a comment that the user wrote
};

class CommentStore {
public:
    explicit CommentStore(KindRegistry registry = KindRegistry::Framework());
    CommentStore(const CommentStore&) = delete;
    CommentStore& operator=(const CommentStore&) = delete;
    ~CommentStore();

    // The stored form of a kind of this run. std::invalid_argument naming the kind when its registry id
    // is unknown.
    CommentKind KindOf(LONG kind) const;
    // The id of this run of a stored kind; 0 for no kind. std::runtime_error when the registry gives no id.
    LONG IdOf(const CommentKind& kind) const;

    // Files a comment that a module adds at (position, block): no flags. std::invalid_argument for an
    // unknown kind.
    void Add(LONG channel, LONG position, LONG block, LONG kind, COLORREF colour, std::wstring text);
    // Files a comment whose kind is already in stored form (a comment read back from a file).
    void AddStored(CommentRecord record);
    // Files a comment that the user wrote (no kind, colour 0, flags EventComment::UserComment).
    void AddUserComment(std::wstring text, LONG channel, LONG position, LONG block);
    // Removes the comments of kind (0: every comment); returns how many went.
    std::size_t RemoveAll(LONG kind);
    // The comments of channel (-1: any) at positions from first to last, of kind (0: any), in order, each
    // as an IEventComment with one reference.
    std::vector<KVT::COMPtr<IEventComment>> Find(LONG channel, LONG first, LONG last, LONG kind) const;
    // The comments of channel (-1: any) at (position, block) and after, in order, each as an IEventComment
    // with one reference.
    std::vector<KVT::COMPtr<IEventComment>> FindFrom(LONG channel, LONG position, LONG block) const;
    // The comment at index in order, as an IEventComment with one reference; null past the end.
    KVT::COMPtr<IEventComment> At(std::size_t index) const;

    void BeginBatch() noexcept { ++batchDepth_; }
    // S_FALSE (nothing done) when no batch is open.
    HRESULT EndBatch();

    // Every comment in order.
    std::vector<CommentRecord> List() const;
    // Calls visit with every comment in order, without copying them.
    void ForEach(const std::function<void(const CommentRecord&)>& visit) const;
    // Calls visit with every comment in order and its text in UTF-8, as platform::WideToUtf8 makes it
    // (the record's text is left empty): a writer of UTF-8 needs no wide copy of each text.
    void ForEachUtf8(const std::function<void(const CommentRecord&, std::string_view)>& visit) const;
    std::size_t Count() const noexcept { return entries_.size(); }
    ULONG RedrawCount() const noexcept { return redraws_; }
    ULONG BatchDepth() const noexcept { return batchDepth_; }

private:
    class Comment;
    struct Link;

    // One comment as stored: its text is `length` bytes of UTF-8 at `text`, in one of the arena's chunks.
    struct Entry {
        LONG block;
        LONG position;
        LONG channel;
        COLORREF colour;
        ULONG flags;
        std::uint32_t kind;   // index into kinds_
        std::uint32_t serial; // of adding: tells a handed-out comment whether it was removed
        std::uint32_t length;
        const char* text;
    };

    std::uint32_t KindIndex(const CommentKind& kind);
    char* Reserve(std::size_t bytes);
    const char* Store(std::wstring_view text, std::uint32_t& length);
    void Insert(const Entry& entry);
    // Every field of record but its text from entry.
    void SetFields(const Entry& entry, CommentRecord& record) const;
    CommentRecord RecordOf(const Entry& entry) const;
    KVT::COMPtr<IEventComment> Object(const Entry& entry) const;
    bool Matches(const Entry& entry, LONG channel) const noexcept { return channel == -1 || entry.channel == channel; }
    void Changed();

    KindRegistry registry_;
    std::deque<Entry> entries_;                     // in order; grows without moving what it holds
    std::vector<CommentKind> kinds_;                // the distinct kinds stored, the no-kind first
    std::vector<std::unique_ptr<char[]>> chunks_;   // the arena; a text moves only when RemoveAll compacts it
    std::size_t chunkUsed_ = 0, chunkSize_ = 0;     // of the last chunk
    LONG lastKind_ = 0;                             // the kind Add was given last, and its index
    std::uint32_t lastKindIndex_ = 0;
    std::shared_ptr<Link> link_;                    // what handed-out comments know of the store
    std::uint32_t nextSerial_ = 0;
    ULONG batchDepth_ = 0;
    bool pendingRedraw_ = false;
    ULONG redraws_ = 0;
};

// An enumeration over comments found (IEventCommentEnum), with one reference.
KVT::COMPtr<IEventCommentEnum> MakeCommentEnum(std::vector<KVT::COMPtr<IEventComment>> comments);

} // namespace hostrec
