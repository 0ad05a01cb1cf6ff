// The document in the stand-in host's own data document, without the tests' stand-ins: its sink, its
// markers in the host's comment store.
#include "DocumentHost.h"

namespace doctest {
namespace {

class StandInHostTest : public DocumentTest {};

TEST_F(StandInHostTest, TheHostsDataDocumentTakesTheSinkAndTheMarkers)
{
    KVT::COMPtr<hostrec::DataDocument> host = hostrec::DataDocument::Create(GeneratedRecording({6.0}));
    ICustomDocument2* created = nullptr;
    ASSERT_EQ(documentClass->CreateInstance(0, static_cast<IPlexaDataDocument*>(host.Get()), 0, &created, 0), S_OK);
    auto* doc = static_cast<ECGDoc*>(created);
    EXPECT_EQ(host->OnlineSinks(), std::vector<IOnlineDataSink*>{static_cast<IOnlineDataSink*>(doc)});

    doc->settings.wholeChannel = true;
    doc->RunAnalysis(true);
    ASSERT_FALSE(doc->Beats().IsEmpty());
    EXPECT_EQ(host->Comments().Count(), doc->Beats().Count());
    EXPECT_EQ(host->Comments().BatchDepth(), 0u);
    doc->ClearAnalysis();
    EXPECT_EQ(host->Comments().Count(), 0u);

    EXPECT_EQ(created->Detach(), S_OK);
    EXPECT_TRUE(host->OnlineSinks().empty());
    EXPECT_EQ(host->ChildDataCount(), 0u);
    created->Release();
}

} // namespace
} // namespace doctest
