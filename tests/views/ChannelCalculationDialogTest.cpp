// The channel calculation's settings dialog through the class object's ShowSettingsDialog, and the stand-in
// host adding a computed channel with it.
#include "DialogFixture.h"

#include "document/ECGChannelCalculation.h"
#include "host/calc/CalculatedChannel.h"
#include "views/ECGChannelCalculationDialog.h"

namespace viewtest {
namespace {

using platform::DialogSession;

// A data document whose host document finds the recording's ECG document (or none).
class HostDocumentStandIn final : public FakeHostObject<IHostDocument> {
public:
    explicit HostDocumentStandIn(IUnknown* ecg) : FakeHostObject(IID_IHostDocument), ecg_(ecg) {}
    STDMETHODIMP GetHostApplication(IHostApplication** application) override
    {
        *application = nullptr;
        return E_NOTIMPL;
    }
    // Answers every class id with the same document and only records the id, so a test can check
    // afterwards which one was asked for. Without a document it fails with E_FAIL and a null out
    // pointer.
    STDMETHODIMP GetChildDocument(HostId classId, LONG, IUnknown** document) override
    {
        askedFor = classId;
        *document = ecg_;
        // The out pointer carries its own reference under COM rules, and the caller releases it.
        if (ecg_ != nullptr)
            ecg_->AddRef();
        return ecg_ != nullptr ? S_OK : E_FAIL;
    }
    HostId askedFor = 0;

private:
    // Borrowed and not counted, so the document must outlive this object.
    IUnknown* ecg_;
};

class ChannelCalculationDialogTest : public DialogTest {
protected:
    // The base fixture is set up first, then both class objects are registered. A failed assertion
    // here keeps the test body from running.
    void SetUp() override
    {
        DialogTest::SetUp();
        IClassRegistry* registry = GetClassRegistry();
        ASSERT_EQ(registry->RegisterClassObject(GetECGEventEnumClass()), S_OK);
        ASSERT_EQ(registry->RegisterClassObject(GetECGChannelCalculationClass()), S_OK);
    }

    struct Answer {
        HRESULT hr = E_FAIL;
        KVT::COMPtr<IUnknown> settings;
    };

    // The class object's dialog over old for channel, with act as the user.
    Answer Show(IUnknown* old, IUnknown* dataDocument, LONG channel, Act act)
    {
        Answer answer;
        // Starts as a non-null junk value, so the class object has to overwrite it on each path,
        // cancel and refusal included. A null start would hide a path that forgets to.
        IUnknown* out = reinterpret_cast<IUnknown*>(1);
        answer.hr = WithUser(act, [&] {
            return GetECGChannelCalculationClass()->ShowSettingsDialog(old, GetHostApplication(), dataDocument, &out,
                                                                        channel);
        });
        // Attach takes over the reference the call returned without adding another.
        answer.settings.Attach(out);
        return answer;
    }

    // Null when there are no settings or they are of another type, so tests assert on it before
    // reading fields. The pointer is borrowed from the answer and must not outlive it.
    static const ECGChannelCalculation::Settings* AsSettings(const Answer& a)
    {
        return dynamic_cast<const ECGChannelCalculation::Settings*>(a.settings.Get());
    }
};

TEST_F(ChannelCalculationDialogTest, TheComboOffersTheFifteenParametersAndTheOldOneIsSelected)
{
    ECGChannelCalculation::Settings old(3, 4);
    const Answer answer = Show(&old, nullptr, 3, [](DialogSession& s) {
        EXPECT_EQ(s.Caption(), L"Cardivue");
        EXPECT_EQ(s.Text(1001), L"QT interval");
        HWND combo = GetDlgItem(s.Dialog(), 1001);
        const wchar_t* names[] = {L"RR interval", L"Heart rate", L"PR interval", L"P duration", L"QRS interval",
                                  L"QT interval", L"QTc", L"JT interval", L"Tpeak - Tend interval", L"P amplitude",
                                  L"Q amplitude", L"R amplitude", L"S amplitude", L"ST height", L"T amplitude"};
        // Item data by list position. This value, not the index, ends up as the settings' type:
        // Heart rate sits at index 1 but carries 11, and the old type 4 is found at index 5, QT
        // interval.
        const LPARAM kinds[] = {1, 11, 2, 14, 3, 4, 15, 13, 19, 5, 16, 6, 17, 12, 7};
        // A failure here returns from the lambda only, so the two clicks below are skipped while
        // the checks after Show still stand.
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 15);
        for (int i = 0; i < 15; ++i) {
            wchar_t text[64] = {};
            SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(text, names[i]) << i;
            EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0), kinds[i]) << i;
        }
        s.Choose(1001, L"Heart rate");
        s.Click(IDOK);
    });
    EXPECT_EQ(answer.hr, S_OK);
    ASSERT_NE(AsSettings(answer), nullptr);
    EXPECT_EQ(AsSettings(answer)->type, 11);
    EXPECT_EQ(AsSettings(answer)->channel, 3);
    EXPECT_EQ(old.type, 4) << "the old settings are not touched";
}

TEST_F(ChannelCalculationDialogTest, CancelAnswersOneWithoutSettings)
{
    ECGChannelCalculation::Settings old(0, 4);
    const Answer answer = Show(&old, nullptr, 0, [](DialogSession& s) {
        s.Choose(1001, L"Heart rate");
        s.Click(IDCANCEL);
    });
    // S_FALSE counts as success for SUCCEEDED, so a caller has to compare with S_OK or look at the
    // settings to notice a cancel.
    EXPECT_EQ(answer.hr, S_FALSE);
    EXPECT_FALSE(answer.settings);
}

TEST_F(ChannelCalculationDialogTest, OtherSettingsStartFromTheChannelAndTheRRInterval)
{
    KVT::COMPtr<IUnknown> other;
    // Serves merely as a COM object that is not the calculation's settings, so nothing can be
    // taken over from it.
    other.Attach(new HostDocumentStandIn(nullptr));
    const Answer answer = Show(other.Get(), nullptr, 5, [](DialogSession& s) {
        EXPECT_EQ(s.Text(1001), L"RR interval");
        s.Click(IDOK);
    });
    EXPECT_EQ(answer.hr, S_OK);
    ASSERT_NE(AsSettings(answer), nullptr);
    EXPECT_EQ(AsSettings(answer)->channel, 5);
    EXPECT_EQ(AsSettings(answer)->type, 1);
}

TEST_F(ChannelCalculationDialogTest, AKindNoItemCarriesLeavesNoSelectionAndOkIsRefused)
{
    // Type 8 is missing from the item data the combo offers, so no entry matches and the selection
    // is -1.
    ECGChannelCalculation::Settings old(0, 8);
    BoxAnswers boxes(IDOK);
    const Answer answer = Show(&old, nullptr, 0, [](DialogSession& s) {
        EXPECT_EQ(s.Selection(1001), -1);
        s.Click(IDOK);
        // The refused OK leaves the dialog open, so Cancel has to end it, and the S_FALSE below
        // comes from that Cancel.
        EXPECT_TRUE(s.Running());
        s.Click(IDCANCEL);
    });
    EXPECT_EQ(answer.hr, S_FALSE);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], ModuleText(2304));
}

TEST_F(ChannelCalculationDialogTest, TheAnalysedChannelIsRefusedWithoutADialog)
{
    ECGDoc& doc = Open();
    doc.settings.channel = 0;
    KVT::COMPtr<HostDocumentStandIn> host;
    host.Attach(new HostDocumentStandIn(static_cast<ICustomDocument2*>(&doc)));
    BoxAnswers boxes(IDOK);
    bool dialog = false;
    // The click is there only to end a dialog that opens against expectation; the flag then
    // reports it.
    const Answer refused = Show(nullptr, static_cast<IHostDocument*>(host.Get()), 0,
                                [&](DialogSession& s) { dialog = true, s.Click(IDOK); });
    EXPECT_EQ(refused.hr, S_FALSE);
    EXPECT_FALSE(refused.settings);
    EXPECT_FALSE(dialog);
    // The type id is expected in the upper 16 bits with the lower ones zero; an id of 5 would be
    // asked for as 0x50000.
    EXPECT_EQ(host->askedFor, GetECGDocTypeId() << 16);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], ModuleText(173));
    EXPECT_EQ(boxes.captions[0], L"Cardivue");

    // Same host and document, where channel 0 is analysed, so only the channel number makes the
    // difference.
    const Answer other = Show(nullptr, static_cast<IHostDocument*>(host.Get()), 1, [&](DialogSession& s) {
        dialog = true;
        s.Click(IDOK);
    });
    EXPECT_TRUE(dialog) << "another channel";
    EXPECT_EQ(other.hr, S_OK);
}

TEST_F(ChannelCalculationDialogTest, TheHostAddsTheChannelTheDialogChose)
{
    Open().RunAnalysis(false);
    // The result is the new channel's index: the recording holds one channel before, so the added
    // one is 1.
    const LONG channel = WithUser(
        [](DialogSession& s) {
            s.Choose(1001, L"QTc");
            s.Click(IDOK);
        },
        [&] {
            return hostcalc::CalculatedChannel::AddWithDialog(*data->host, ECGChannelCalculation::GetChannelCalcTypeId(),
                                                              GetHostApplication());
        });
    // Has to stop the test on failure, because the next line indexes channels[1].
    ASSERT_EQ(channel, 1);
    EXPECT_EQ(data->host->GetRecording()->blocks[0].channels[1].title, L"Cardivue, QTc");

    const LONG cancelled = WithUser([](DialogSession& s) { s.Click(IDCANCEL); }, [&] {
        return hostcalc::CalculatedChannel::AddWithDialog(*data->host, ECGChannelCalculation::GetChannelCalcTypeId(),
                                                          GetHostApplication());
    });
    EXPECT_EQ(cancelled, -1);
    // Still the original channel plus the one added above; the cancelled call left nothing behind.
    EXPECT_EQ(data->host->GetRecording()->ChannelCount(), 2u);
}

TEST_F(ChannelCalculationDialogTest, HelpAsksTheHostForTheCalculationTopic)
{
    // Compared as a difference, so help requests counted earlier do not matter.
    const size_t before = HelpCount();
    ECGChannelCalculation::Settings old(0, 1);
    Show(&old, nullptr, 0, [](DialogSession& s) {
        s.Click(9);
        // Asking for help does not end the dialog, so Cancel closes it.
        s.Click(IDCANCEL);
    });
    ASSERT_EQ(HelpCount(), before + 1);
    EXPECT_EQ(LastHelp().topic, L"ecg_chanfuncdlg");
    EXPECT_EQ(LastHelp().book, L"ECGHelp");
}

} // namespace
} // namespace viewtest
