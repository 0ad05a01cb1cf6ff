// The progress service (host class set + 16): what its indicators log, and a cancel chosen by a test.
#include "HostFixture.h"
#include "core/String.h"
#include "platform/hostsdk/HostSdk.h"

#include <csignal>
#include <string>

namespace {

// Drives progress indicators through COM and checks them from the other side, through functions
// the framework exports to read the log and to choose a cancel. A test gets the service, opens
// indicators on it and calls SetPercent, whose S_FALSE means cancel. That answer has two sources:
// a call picked by its number, and a SIGINT raised while an indicator is open. Releasing an
// indicator closes it, so a test that expects the close in the log must release first.
class ProgressServiceTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        log = FrameworkExport<HfwTestProgressLogProc>(HfwTestProgressLogName);
        cancelAt = FrameworkExport<HfwTestCancelProgressAtProc>(HfwTestCancelProgressAtName);
        ASSERT_NE(log, nullptr);
        ASSERT_NE(cancelAt, nullptr);
    }

    // The service as the module finds it: the class set's registry id + 16 in the class registry.
    IProgressService* Service()
    {
        auto* ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
        auto* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        USHORT set = 0;
        ids->GetGuidId(HostClassSetGUID, &set);
        void* out = nullptr;
        // The set's id fills the upper 16 bits and the class number the lower ones: a set id of 3
        // would give 0x00030010.
        EXPECT_EQ(classes->GetObject((static_cast<HostId>(set) << 16) + 16, IID_IProgressService, &out), S_OK);
        ids->Release();
        classes->Release();
        // The caller owns the reference and must release it.
        return static_cast<IProgressService*>(out);
    }
    IProgressIndicator* Open(IProgressService* service, const wchar_t* title)
    {
        // The strings passed below are temporaries that live until the call is over.
        IProgressIndicator* indicator = nullptr;
        EXPECT_EQ(service->CreateIndicator(1, KVT::String(title).GetInterface(), KVT::String().GetInterface(), 1,
                                           &indicator),
                  S_OK);
        return indicator;
    }
    // The export hands over a BSTR, which is copied and freed here; null reads as an empty log.
    std::wstring Log()
    {
        BSTR text = nullptr;
        log(&text);
        std::wstring result = text != nullptr ? text : L"";
        SysFreeString(text);
        return result;
    }

    HfwTestProgressLogProc log = nullptr;
    HfwTestCancelProgressAtProc cancelAt = nullptr;
};

TEST_F(ProgressServiceTest, IndicatorsLogTitleTextsAndPercents)
{
    IProgressService* service = Service();
    ASSERT_NE(service, nullptr);
    IProgressIndicator* indicator = Open(service, L"Processing ECG");
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->SetText(KVT::String(L"Block 1").GetInterface()), S_OK);
    EXPECT_EQ(indicator->SetPercent(42), S_OK);
    EXPECT_EQ(indicator->SetPercent(100), S_OK);
    indicator->Release();
    service->Release();
    // The number after each word is the indicator's own; a second indicator opened in the same run
    // gets 2.
    EXPECT_EQ(Log(), L"open 1 \"Processing ECG\" \"\"\n"
                     L"text 1 \"Block 1\"\n"
                     L"percent 1 42\n"
                     L"percent 1 100\n"
                     L"close 1\n");
}

TEST_F(ProgressServiceTest, TheChosenSetPercentCallAnswersCancel)
{
    IProgressService* service = Service();
    ASSERT_NE(service, nullptr);
    // Counting starts here: the first indicator's 10 is call 1, the second's 10 is call 2, and its
    // 20 is call 3, which cancels.
    cancelAt(3);
    IProgressIndicator* first = Open(service, L"first");
    EXPECT_EQ(first->SetPercent(10), S_OK);
    first->Release();
    // Calls are counted over every indicator from the choice on.
    IProgressIndicator* second = Open(service, L"second");
    EXPECT_EQ(second->SetPercent(10), S_OK);
    EXPECT_EQ(second->SetPercent(20), S_FALSE);
    EXPECT_EQ(second->SetPercent(30), S_OK) << "only the chosen call cancels";
    second->Release();
    service->Release();
    EXPECT_NE(Log().find(L"percent 2 20 cancel\n"), std::wstring::npos);
}

TEST_F(ProgressServiceTest, CtrlCCancelsAtTheNextSetPercentWhileAnIndicatorIsOpen)
{
    IProgressService* service = Service();
    ASSERT_NE(service, nullptr);
    IProgressIndicator* indicator = Open(service, L"interruptible");
    // By default SIGINT ends the process, so getting past this needs the handler that is in place
    // while an indicator is open.
    ASSERT_EQ(std::raise(SIGINT), 0) << "the handler keeps the process alive";
    // The interrupt is remembered until this call and used up by it, so the next one goes on as
    // usual.
    EXPECT_EQ(indicator->SetPercent(1), S_FALSE);
    EXPECT_EQ(indicator->SetPercent(2), S_OK);
    indicator->Release();
    service->Release();
}

// The program's own handler (the cardivue program ends the run with it) still hears Ctrl-C while an
// indicator is open, and is in place again once the indicator closes.
volatile std::sig_atomic_t programHandlerCalls = 0;
// Only touches a volatile sig_atomic_t, which a signal handler may write.
extern "C" void ProgramHandler(int) { programHandlerCalls = programHandlerCalls + 1; }

TEST_F(ProgressServiceTest, AHandlerInstalledBeforeHearsCtrlCToo)
{
    IProgressService* service = Service();
    ASSERT_NE(service, nullptr);
    programHandlerCalls = 0;
    // Installed before the indicator opens, so that it is the handler the service finds in place.
    const auto previous = std::signal(SIGINT, ProgramHandler);
    IProgressIndicator* indicator = Open(service, L"interruptible");
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(programHandlerCalls, 1);
    EXPECT_EQ(indicator->SetPercent(1), S_FALSE);
    indicator->Release();
    // No indicator is open any more, so this signal is for the program's handler alone and takes
    // the count from 1 to 2.
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(programHandlerCalls, 2);
    // signal returns the handler it replaces: this shows that ProgramHandler was in place again,
    // and restores the one from before the test.
    EXPECT_EQ(std::signal(SIGINT, previous), ProgramHandler);
    service->Release();
}

} // namespace
