// The view base window in a host without an application object: the print text stays as the view gives it
// and printing is off.
#include "hostframework/ViewBase.h"
#include "tests/common/StackComObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class PlainView final : public ViewBase {
public:
    PlainView() : ViewBase(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    void GetCopyCommandText(KVT::String& text) override { text = L"Copy"; }
    void GetPrintCommandText(KVT::String& text) override { text = L"&Print View..."; }
};

class RecordingCommandUI final : public StackComObject<ICommandUI> {
public:
    RecordingCommandUI() : StackComObject(IID_ICommandUI) {}
    STDMETHODIMP SetText(KVT::IKVTString* text) override
    {
        calls.push_back(L"text " + std::wstring(text->GetWide()));
        return S_OK;
    }
    STDMETHODIMP Enable(VARIANT_BOOL enable) override
    {
        calls.push_back(L"enable " + std::to_wstring(enable));
        return S_OK;
    }
    STDMETHODIMP SetCheck(LONG, LONG) override { return S_OK; }
    std::vector<std::wstring> calls;
};

TEST(ViewBaseLackingTest, WithoutAnApplicationThePrintTextStaysAndPrintingIsOff)
{
    PlainView view;
    RecordingCommandUI state;
    ASSERT_EQ(view.Update(HostPrintCommand, &state), S_OK);
    EXPECT_EQ(state.calls, (std::vector<std::wstring>{L"text &Print View...", L"enable 0"}));
    EXPECT_EQ(view.Registration(), nullptr);
}

} // namespace
