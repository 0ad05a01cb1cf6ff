/*
 * Keeps a list of attachments and two values for each subject, and delivers a raised event to the
 * observers attached for it. Attach takes a reference on the observer and gives the attachment a
 * new serial number. Raise copies the matching attachments first, then looks each serial up in the
 * live map before notifying, because an observer may call back into the registry. The methods that
 * remove attachments take them out of the map before they release the observers, for the same
 * reason.
 */
#include "host/framework/SubjectRegistry.h"

#include <algorithm>
#include <utility>

namespace {

// The observers of one raise, each held for the length of the raise.
class RaiseSnapshot {
public:
    struct Call {
        // Tells an attachment from a later one of the same observer: detached as serial 2 and
        // attached again as serial 4 during a raise, it no longer matches and is skipped this
        // time.
        uint64_t serial;
        IObserver* observer;
        LONG_PTR value;
    };
    RaiseSnapshot() = default;
    RaiseSnapshot(const RaiseSnapshot&) = delete;
    RaiseSnapshot& operator=(const RaiseSnapshot&) = delete;
    ~RaiseSnapshot()
    {
        // Gives back the references taken by Add, also when a Notify throws and ends the raise
        // early.
        for (const Call& call : calls)
            call.observer->Release();
    }
    void Add(const Call& call)
    {
        call.observer->AddRef();
        calls.push_back(call);
    }
    std::vector<Call> calls;
};

} // namespace

HRESULT SubjectRegistry::Attach(ISubject* subject, IObserver* observer, HostId eventId, LONG_PTR value)
{
    if (subject == nullptr || observer == nullptr)
        return E_POINTER;
    Subject& entry = subjects_[subject];
    const bool known = std::ranges::any_of(entry.attachments, [&](const Attachment& a) {
        return a.observer == observer && a.eventId == eventId;
    });
    // The existing attachment stays as it was, so a different value passed here is dropped.
    if (known)
        return S_FALSE;
    observer->AddRef();
    entry.attachments.push_back({nextSerial_++, observer, eventId, value});
    return S_OK;
}

bool SubjectRegistry::IsAttached(ISubject* subject, uint64_t serial) const
{
    const auto it = subjects_.find(subject);
    return it != subjects_.end() &&
           std::ranges::any_of(it->second.attachments, [&](const Attachment& a) { return a.serial == serial; });
}

HRESULT SubjectRegistry::Raise(ISubject* subject, HostId eventId, const HFWParameterBlock* params)
{
    if (subject == nullptr)
        return E_POINTER;
    const auto it = subjects_.find(subject);
    if (it == subjects_.end())
        return S_FALSE;
    RaiseSnapshot snapshot;
    for (const Attachment& a : it->second.attachments)
        if (a.eventId == eventId)
            snapshot.Add({a.serial, a.observer, a.value});
    if (snapshot.calls.empty())
        return S_FALSE;
    // The map may change under the calls: each observer is looked up again before it is notified.
    for (const RaiseSnapshot::Call& call : snapshot.calls)
        if (IsAttached(subject, call.serial))
            call.observer->Notify(subject, eventId, call.value, params);
    return S_OK;
}

HRESULT SubjectRegistry::SetValue(ISubject* subject, int index, LONG_PTR value)
{
    if (subject == nullptr)
        return E_POINTER;
    if (index < 0 || index > 1)
        return E_INVALIDARG;
    // An unknown subject gets an entry without attachments here: Raise then answers S_FALSE for
    // it, but RemoveSubject S_OK.
    subjects_[subject].values[index] = value;
    return S_OK;
}

void SubjectRegistry::ReleaseAll(const std::vector<Attachment>& attachments)
{
    for (const Attachment& a : attachments)
        a.observer->Release();
}

HRESULT SubjectRegistry::RemoveSubject(ISubject* subject)
{
    auto node = subjects_.extract(subject);
    if (node.empty())
        return S_FALSE;
    // Released after the subject is gone from the map: a release may reach back into the registry.
    ReleaseAll(node.mapped().attachments);
    return S_OK;
}

HRESULT SubjectRegistry::DetachObserver(IObserver* observer)
{
    if (observer == nullptr)
        return E_POINTER;
    std::vector<Attachment> detached;
    for (auto& [subject, entry] : subjects_) {
        auto& list = entry.attachments;
        // Stable, so the attachments that stay keep their order, which is the order Raise notifies
        // in.
        const auto first = std::stable_partition(list.begin(), list.end(),
                                                 [&](const Attachment& a) { return a.observer != observer; });
        detached.insert(detached.end(), first, list.end());
        list.erase(first, list.end());
    }
    // Released only after the loop, as a release that calls back could change the map being
    // walked.
    ReleaseAll(detached);
    return detached.empty() ? S_FALSE : S_OK;
}

void SubjectRegistry::Clear()
{
    // The registry is empty before the first release, so a call back from one finds no old
    // subjects.
    auto subjects = std::exchange(subjects_, {});
    for (auto& [subject, entry] : subjects)
        ReleaseAll(entry.attachments);
}

size_t SubjectRegistry::ObserverCount(ISubject* subject) const
{
    const auto it = subjects_.find(subject);
    return it == subjects_.end() ? 0 : it->second.attachments.size();
}

LONG_PTR SubjectRegistry::Value(ISubject* subject, int index) const
{
    const auto it = subjects_.find(subject);
    // 0 also answers an unknown subject and an index other than 0 or 1.
    return it == subjects_.end() || index < 0 || index > 1 ? 0 : it->second.values[index];
}
