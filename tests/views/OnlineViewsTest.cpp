// The Averaging View and the Beat Classifier View while the host samples: batch by batch on the virtual
// clock, the Averaging View shows the newest average (open ones as incomplete) and the classifier's
// status counts what the class store holds.
#include "ViewFixture.h"

#include "../online/OnlineHost.h"

#include "platform/win32/Message.h"
#include "platform/win32/Timer.h"
#include "views/ClassifierView.h"
#include "views/ECGView.h"

#include <sstream>
#include <string>

namespace {

class OnlineViewsTest : public onlinetest::OnlineTest {
protected:
    void TearDown() override
    {
        delete averaging;
        delete classifier;
        if (frame.GetHandle() != nullptr)
            frame.Destroy();
        onlinetest::OnlineTest::TearDown();
    }
    // Both views over doc, side by side in one frame.
    void ShowViews(ECGDoc& doc)
    {
        host.document = static_cast<ICustomDocument2*>(&doc);
        frame.GetWindowAttr().W = 1240;
        frame.GetWindowAttr().H = 500;
        ASSERT_TRUE(frame.Create());
        frame.Show(SW_SHOWNORMAL);
        averaging = new ECGView(&frame, &module, nullptr, nullptr, &host);
        classifier = new ClassifierView(&frame, &module, nullptr, nullptr, &host);
        for (ECGViewBase* view : {static_cast<ECGViewBase*>(averaging), static_cast<ECGViewBase*>(classifier)}) {
            view->GetWindowAttr().X = view == averaging ? 0 : 600;
            view->GetWindowAttr().W = 600;
            view->GetWindowAttr().H = 400;
            ASSERT_TRUE(view->Create());
        }
        platform::PumpMessages();
    }

    owl::TModule module{L"Test Module", nullptr};
    viewtest::DocumentHostView host;
    owl::TWindow frame{nullptr, L"Frame"};
    ECGView* averaging = nullptr;
    ClassifierView* classifier = nullptr;
};

// The classifier's status for the store's counts.
std::wstring Counts(const BeatClassStore& store)
{
    if (store.Count() == 0)
        return L"No Beats";
    return std::to_wstring(store.TotalCount()) + (store.TotalCount() == 1 ? L" Beat (" : L" Beats (") +
           std::to_wstring(store.GoodCount()) + L" good, " + std::to_wstring(store.RejectedCount()) + L" rejected)";
}

// The seconds of an Averaging View status "Time T s  ...".
double StatusTime(const std::wstring& status)
{
    std::wistringstream in(status.substr(5));
    double seconds = -1.0;
    in >> seconds;
    return seconds;
}

TEST_F(OnlineViewsTest, TheViewsFollowEveryBatchOfAMinuteOfSampling)
{
    const auto source = onlinetest::GeneratedRecording({60.0});
    ECGDoc& doc = OpenSampling(*source);
    ShowViews(doc);
    EXPECT_EQ(std::wstring(classifier->status->GetText()), L"No Beats");
    hostrec::SamplingSession player(Host(), source);
    ASSERT_TRUE(player.Start());

    int batches = 0, incomplete = 0, complete = 0, advanced = 0;
    double shownTime = -1.0;
    const auto check = [&] {
        platform::PumpMessages();
        SCOPED_TRACE(testing::Message() << "batch " << batches);
        EXPECT_EQ(std::wstring(classifier->status->GetText()), Counts(doc.ClassStore()));
        const std::wstring status = averaging->status->GetText();
        const size_t averages = doc.Analyser().AverageCount();
        if (averages == 0) {
            EXPECT_EQ(status, L"No Beats");
            return;
        }
        // The newest average is the current one and the status tells its time and whether it is open.
        const AveragedBeat& newest = doc.Analyser().GetAverage(averages - 1);
        EXPECT_EQ(static_cast<size_t>(doc.currentAverage), averages - 1);
        ASSERT_EQ(status.rfind(L"Time ", 0), 0u) << status;
        const double time = StatusTime(status);
        EXPECT_NEAR(time, newest.time, 1e-4 * std::max(1.0, newest.time)) << status;
        EXPECT_GE(time, shownTime) << "the time never goes back";
        advanced += time > shownTime ? 1 : 0;
        shownTime = time;
        const bool open = newest.state == AveragedBeat::Open;
        EXPECT_EQ(status.find(L"(averaging incomplete)") != std::wstring::npos, open) << status;
        ++(open ? incomplete : complete);
    };
    while (player.BeginBlock()) {
        check();
        while (player.DeliverBatch()) {
            ++batches;
            platform::AdvanceClock(static_cast<DWORD>(player.BatchSamples() * source->blocks[0].sampleInterval * 1000));
            check();
        }
        player.EndBlock();
        check();
    }
    player.Stop();
    check();

    EXPECT_GE(batches, 290) << "a minute in batches of 200 ms";
    EXPECT_GT(doc.ClassStore().TotalCount(), 50);
    EXPECT_GT(advanced, 10) << "the status moved on with the averages";
    EXPECT_GT(incomplete, 0);
    EXPECT_GT(complete, 0);
    EXPECT_EQ(doc.Analyser().GetAverage(doc.Analyser().AverageCount() - 1).state == AveragedBeat::Open, false)
        << "the end of the block closes the last average";
}

} // namespace
