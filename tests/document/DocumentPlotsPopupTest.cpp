// The analysis-plots pop-up: the host hands the document the pop-up menu as it opens; the document fills
// it with the four plots, and a pick of one of them opens that plot.
#include "DocumentHost.h"

#include "platform/win32/Menu.h"

namespace doctest {
namespace {

// Records the first payload word of every message that reaches it.
class OpenViewRecorder final : public FakeHostObject<IMessageHandler> {
public:
    OpenViewRecorder() : FakeHostObject(IID_IMessageHandler) {}
    STDMETHODIMP HandleMessage(IMessage* message) override
    {
        const HFWParameterBlock* params = nullptr;
        message->GetPayload(&params);
        // A message without a payload, or with an empty one, is recorded as -1, so it still counts
        // as a message and cannot pass for a view id.
        words.push_back(params != nullptr && params->count > 0 ? params->words[0] : -1);
        return S_OK;
    }
    STDMETHODIMP AddHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveHandler(IMessageHandler*) override { return E_NOTIMPL; }
    STDMETHODIMP SetParent(IMessageHandler*) override { return S_OK; }
    STDMETHODIMP GetParent(IMessageHandler**) override { return E_NOTIMPL; }
    STDMETHODIMP_(VARIANT_BOOL) Accepts(IMessage*) override { return VARIANT_TRUE; }
    std::vector<LONG_PTR> words;
};

std::wstring Text(HMENU menu, int position)
{
    wchar_t buffer[64] = {};
    const int n = GetMenuStringW(menu, static_cast<UINT>(position), buffer, 64, MF_BYPOSITION);
    // GetMenuStringW returns the number of characters copied without the terminator, and 0 when it
    // fails, so a missing item gives an empty string.
    return std::wstring(buffer, static_cast<size_t>(n));
}

class PlotsPopupTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Counted before the test's own menu exists, so the count after DestroyMenu in TearDown
        // has to come back to exactly this number.
        liveMenus_ = platform::LiveMenuCount();
        menu = CreatePopupMenu();
    }
    void TearDown() override
    {
        // DestroyMenu also destroys the pop-ups nested in the menu, so a count that is still
        // higher afterwards means a menu was left detached and alive.
        DestroyMenu(menu);
        EXPECT_EQ(platform::LiveMenuCount(), liveMenus_);
        DocumentTest::TearDown();
    }
    // The host opening the pop-up of command 22.
    HRESULT Open22(ECGDoc& doc) { return doc.Dispatch(ECGDoc::CommandId(22), 6, reinterpret_cast<LONG_PTR>(menu), 0); }
    void ExpectThePlots()
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(GetMenuItemCount(menu), 4);
        const wchar_t* texts[] = {L"&QT/RR Plot", L"Q&T/Time Plot", L"&RR/Time Plot", L"&Waterfall Plot"};
        for (int i = 0; i < 4; ++i) {
            // The ids equal the positions, 0 to 3. The pick in the next test sends such an id back
            // to the document.
            EXPECT_EQ(GetMenuItemID(menu, i), static_cast<UINT>(i));
            EXPECT_EQ(Text(menu, i), texts[i]);
        }
    }

    HMENU menu = nullptr;

private:
    size_t liveMenus_ = 0;
};

TEST_F(PlotsPopupTest, OpeningReplacesWhateverThePopupHeld)
{
    ECGDoc& doc = Open();
    const HMENU stale = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 900, L"stale"));
    ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    // From here on the nested menu belongs to the pop-up, so the test does not destroy it.
    // GetMenuItemCount answers -1 for a handle that is no longer a menu.
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(stale), L"nested"));
    EXPECT_EQ(Open22(doc), S_OK);
    ExpectThePlots();
    EXPECT_EQ(GetMenuItemCount(stale), -1) << "the nested pop-up went with its item";

    EXPECT_EQ(Open22(doc), S_OK);
    ExpectThePlots(); // opening again does not add a second set
}

TEST_F(PlotsPopupTest, EachItemOfTheFilledPopupOpensItsPlot)
{
    ECGDoc& doc = Open();
    ASSERT_EQ(Open22(doc), S_OK);
    auto* recorder = new OpenViewRecorder;
    ASSERT_EQ(doc.AddHandler(recorder), S_OK);
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        doc.Dispatch(ECGDoc::CommandId(22), 7, static_cast<LONG_PTR>(GetMenuItemID(menu, i)), 0);
    // The whole vector is compared, so each pick has to send exactly one message, in the order of
    // the menu items.
    EXPECT_EQ(recorder->words,
              (std::vector<LONG_PTR>{GetViewTypeId<QTRRViewGUID>(), GetViewTypeId<QTViewGUID>(),
                                     GetViewTypeId<RRViewGUID>(), GetViewTypeId<WaterfallViewGUID>()}));
    EXPECT_EQ(doc.RemoveHandler(recorder), S_OK);
    // Released last, because the recorded words are read from the recorder above.
    recorder->Release();
}

TEST_F(PlotsPopupTest, OtherCommandsHaveNoPopup)
{
    ECGDoc& doc = Open();
    EXPECT_EQ(doc.Dispatch(ECGDoc::CommandId(21), 6, reinterpret_cast<LONG_PTR>(menu), 0), 1) << "not handled";
    EXPECT_EQ(GetMenuItemCount(menu), 0);
}

} // namespace
} // namespace doctest
