// An observer for tests: attaches itself to a subject for the events it is given and keeps every
// notification with its payload words.
#pragma once

#include "platform/hostsdk/Events.h"
#include "platform/com/ClassObjects.h"
#include "platform/hostsdk/Guids.h"

#include <functional>
#include <vector>

class RecordingObserver final : public IObserver {
public:
    struct Heard {
        HostId id;
        std::vector<LONG_PTR> words;
    };

    explicit RecordingObserver(std::vector<HostId> events) : events_(std::move(events)) {}
    RecordingObserver(const RecordingObserver&) = delete;
    RecordingObserver& operator=(const RecordingObserver&) = delete;
    // Lives on a test's stack: detaches itself from every subject while the framework still holds it.
    ~RecordingObserver()
    {
        void* found = nullptr;
        if (count > 1 &&
            SUCCEEDED(CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, IID_ISubjectRegistry, &found))) {
            static_cast<ISubjectRegistry*>(found)->DetachObserver(this);
            static_cast<ISubjectRegistry*>(found)->Release();
        }
    }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IObserver ? static_cast<IObserver*>(this) : nullptr;
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++count; }
    STDMETHODIMP_(ULONG) Release() override { return --count; } // lives on the test's stack
    STDMETHODIMP Subscribe(ISubject* subject) override
    {
        for (HostId id : events_)
            if (FAILED(subject->Attach(this, id, 0)))
                return E_FAIL;
        return S_OK;
    }
    STDMETHODIMP Notify(ISubject* /*source*/, HostId eventId, LONG_PTR /*value*/,
                        const HFWParameterBlock* params) override
    {
        Heard heard{eventId, {}};
        if (params != nullptr)
            heard.words.assign(params->words, params->words + params->count);
        heard_.push_back(heard);
        if (onNotify)
            onNotify(heard);
        return S_OK;
    }

    const std::vector<Heard>& HeardEvents() const noexcept { return heard_; }
    // Runs inside Notify (a test may throw from it to refuse the change).
    std::function<void(const Heard&)> onNotify;
    ULONG count = 1;

private:
    std::vector<HostId> events_;
    std::vector<Heard> heard_;
};
