// The host's command state for an enabler under test: every call in order, as text ("text Copy",
// "enable -1", "check 1 3").
#pragma once

#include "core/String.h"
#include "platform/hostsdk/Events.h"
#include "tests/common/StackComObject.h"

#include <string>
#include <vector>

class RecordingCommandUI final : public StackComObject<ICommandUI> {
public:
    RecordingCommandUI() : StackComObject(IID_ICommandUI) {}
    STDMETHODIMP SetText(KVT::IKVTString* text) override
    {
        calls.push_back(L"text " + std::wstring(text != nullptr ? text->GetWide() : L"<null>"));
        return S_OK;
    }
    STDMETHODIMP Enable(VARIANT_BOOL enable) override
    {
        calls.push_back(L"enable " + std::to_wstring(enable));
        return S_OK;
    }
    STDMETHODIMP SetCheck(LONG state, LONG mask) override
    {
        calls.push_back(L"check " + std::to_wstring(state) + L" " + std::to_wstring(mask));
        return S_OK;
    }

    std::vector<std::wstring> calls;
};
