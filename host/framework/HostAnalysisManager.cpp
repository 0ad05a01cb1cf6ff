/*
 * Keeps a per-document log of what analysis clients report and sends host requests the other way,
 * to the document's subject. A client must register first, since the id it gets there is checked
 * by the later calls before anything is stored. Accepted reports go both into a typed list and, as
 * a formatted line, into one shared event list that Text prints after the clients. Request stores
 * nothing: it packs its words into a parameter block and raises an event. A set of live instances
 * lets FromInterface recognise a manager by address.
 */
#include "host/framework/HostAnalysisManager.h"

#include "host/framework/FrameworkObject.h"
#include "host/framework/HostText.h"
#include "platform/hostsdk/Events.h"
#include "platform/hostsdk/Guids.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

std::set<HostAnalysisManager*>& LiveManagers()
{
    static std::set<HostAnalysisManager*> live;
    return live;
}

} // namespace

// The host object's pointer is stored without AddRef, so Detach has to clear it before that object
// dies.
HostAnalysisManager::HostAnalysisManager(IUnknown* hostObject) : hostObject_(hostObject)
{
    LiveManagers().insert(this);
}

HostAnalysisManager::~HostAnalysisManager()
{
    LiveManagers().erase(this);
}

HostAnalysisManager* HostAnalysisManager::FromInterface(IUnknown* manager)
{
    // Only addresses are compared and manager is never dereferenced, so a foreign or null pointer
    // just yields null. The cast runs through IAnalysisManager because Find hands out that same
    // pointer for both of its ids.
    for (HostAnalysisManager* live : LiveManagers())
        if (static_cast<IUnknown*>(static_cast<IAnalysisManager*>(live)) == manager)
            return live;
    return nullptr;
}

void* HostAnalysisManager::Find(REFIID iid)
{
    if (iid == IID_IUnknown || iid == IID_IAnalysisManager)
        return static_cast<IAnalysisManager*>(this);
    return nullptr;
}

HostAnalysisManager::Client* HostAnalysisManager::FindClient(LONG clientId)
{
    const auto it = std::find_if(clients_.begin(), clients_.end(), [&](const Client& c) { return c.id == clientId; });
    return it == clients_.end() ? nullptr : &*it;
}

STDMETHODIMP HostAnalysisManager::RegisterClient(KVT::IKVTString* name, KVT::IKVTString* caption, LONG* clientId)
{
    if (clientId == nullptr)
        return E_POINTER;
    Client client;
    // Ids are the list position plus one: the first client gets 1, the second 2. They stay unique
    // because clients are only ever appended.
    client.id = static_cast<LONG>(clients_.size()) + 1;
    // A name or caption that yields no text is recorded as empty; registration still succeeds.
    client.name = ReadHostText(name).value_or(std::wstring());
    client.caption = ReadHostText(caption).value_or(std::wstring());
    clients_.push_back(client);
    *clientId = client.id;
    return S_OK;
}

STDMETHODIMP HostAnalysisManager::ResultsChanged(LONG clientId)
{
    if (FindClient(clientId) == nullptr)
        return E_INVALIDARG;
    resultsChanged_.push_back(clientId);
    events_.push_back(L"results " + std::to_wstring(clientId));
    return S_OK;
}

STDMETHODIMP HostAnalysisManager::RegisterPersistObject(LONG clientId, LONG kind, IPersistStreamInit* object,
                                                        VARIANT_BOOL loaded)
{
    if (object == nullptr)
        return E_POINTER;
    if (FindClient(clientId) == nullptr || (kind != 0 && kind != 1))
        return E_INVALIDARG;
    // Any value other than VARIANT_FALSE counts as loaded, here and in the event line.
    persistObjects_.push_back({clientId, kind, object, loaded != VARIANT_FALSE});
    events_.push_back(L"persist " + std::to_wstring(clientId) + L" kind " + std::to_wstring(kind) + L" loaded " +
                      (loaded != VARIANT_FALSE ? L"1" : L"0"));
    return S_OK;
}

STDMETHODIMP HostAnalysisManager::IsClientInUse(LONG clientId, VARIANT_BOOL* inUse)
{
    if (inUse == nullptr)
        return E_POINTER;
    // An unknown client gets both answers: VARIANT_FALSE in inUse and E_INVALIDARG as the result.
    const Client* client = FindClient(clientId);
    *inUse = client != nullptr && client->inUse ? VARIANT_TRUE : VARIANT_FALSE;
    return client != nullptr ? S_OK : E_INVALIDARG;
}

STDMETHODIMP HostAnalysisManager::ReportRange(LONG clientId, LONG value, LONG firstPosition, LONG firstBlock,
                                              LONG lastPosition, LONG lastBlock)
{
    if (FindClient(clientId) == nullptr)
        return E_INVALIDARG;
    ranges_.push_back({clientId, value, firstPosition, firstBlock, lastPosition, lastBlock});
    std::wostringstream line;
    line << L"range " << clientId << L" value " << value << L" from " << firstPosition << L'/' << firstBlock
         << L" to " << lastPosition << L'/' << lastBlock;
    events_.push_back(line.str());
    return S_OK;
}

HRESULT HostAnalysisManager::SetClientInUse(LONG clientId, bool inUse)
{
    Client* client = FindClient(clientId);
    if (client == nullptr)
        return E_INVALIDARG;
    client->inUse = inUse;
    return S_OK;
}

HRESULT HostAnalysisManager::Request(HostId n, const std::vector<LONG_PTR>& words)
{
    if (n != AnalysisManagerEvent::ClearRequest && n != AnalysisManagerEvent::AnalyseRequest &&
        n != AnalysisManagerEvent::RangeRequest)
        return E_INVALIDARG;
    // The block's word array has a fixed size, so a longer payload is refused before the copy
    // below; exactly MaxWords words still fit.
    if (words.size() > HFWParameterBlock::MaxWords)
        return E_INVALIDARG;
    if (hostObject_ == nullptr)
        return E_FAIL;
    void* found = nullptr;
    if (FAILED(hostObject_->QueryInterface(IID_ISubject, &found)) || found == nullptr)
        return E_FAIL;
    auto* subject = static_cast<ISubject*>(found);
    const auto set = FrameworkObject::Instance().Ids().IdOf(HostEventSetGUID);
    if (!set) {
        // The releaser below does not exist yet, so this early return gives back the queried
        // reference itself.
        subject->Release();
        return E_OUTOFMEMORY;
    }
    HFWParameterBlock params;
    params.count = static_cast<ULONG>(words.size());
    std::copy(words.begin(), words.end(), params.words);
    // Releases the subject on return and also while an observer's exception unwinds through Raise.
    struct Releaser {
        ISubject* s;
        ~Releaser() { s->Release(); }
    } releaser{subject};
    // The event id has the set's id in the upper 16 bits and the request in the lower: set 3 with
    // request 6 gives 0x00030006.
    return subject->Raise((static_cast<HostId>(*set) << 16) | n, &params);
}

std::wstring HostAnalysisManager::Text() const
{
    std::wostringstream out;
    // Client lines show the present state, so SetClientInUse changes them without adding an event.
    for (const Client& client : clients_)
        out << L"client " << client.id << L" \"" << client.name << L"\" \"" << client.caption << L"\""
            << (client.inUse ? L"" : L" not in use") << L"\n";
    for (const auto& line : events_)
        out << line << L"\n";
    return out.str();
}
