// The view base window in a host without an application object: the print text stays as the view gives it
// and printing is off.
#include "hostframework/ViewBase.h"
#include "tests/common/RecordingCommandUI.h"

#include <gtest/gtest.h>


namespace {

class PlainView final : public ViewBase {
public:
    PlainView() : ViewBase(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    void GetCopyCommandText(KVT::String& text) override { text = L"Copy"; }
    void GetPrintCommandText(KVT::String& text) override { text = L"&Print View..."; }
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
