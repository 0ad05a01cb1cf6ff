/*
 * Checks PersistStreamSettings against a fake document in place of a real one. Calls go in through
 * the COM methods of the adapter, reach the fake's SaveState or LoadState, and leave counts and
 * arguments there for the tests to compare. The adapter works on the fixture's own document, so a
 * test steers it by changing that document's fields between calls.
 */
#include "document/PersistStreamSettings.h"

#include "analysis/AnalysisSettings.h"
#include "platform/com/MemoryStream.h"

#include <gtest/gtest.h>

namespace {

// The members PersistStreamSettings reads, with SaveState and LoadState that record their calls.
struct FakeDocument {
    bool dirty = false;
    bool attachedToHost = false;
    bool settingsLoaded = false;
    AnalysisSettings settings;

    HRESULT saveResult = S_OK;
    int saves = 0;
    bool lastClearDirty = false;
    int loads = 0;
    bool settingsLoadedDuringLoad = false;
    IStream* lastStream = nullptr;

    HRESULT SaveState(IStream* stream, bool clearDirty)
    {
        ++saves;
        lastStream = stream;
        lastClearDirty = clearDirty;
        return saveResult;
    }
    HRESULT LoadState(IStream* stream)
    {
        ++loads;
        lastStream = stream;
        // Copies the flag while the call is running; checking settingsLoaded after Load returns
        // could not tell whether it was set before or after this read.
        settingsLoadedDuringLoad = settingsLoaded;
        return S_OK;
    }
};

class PersistStreamSettingsTest : public ::testing::Test {
protected:
    ~PersistStreamSettingsTest() override { stream->Release(); }

    FakeDocument document;
    // Must stay below document, which has to be constructed before it and destroyed after it.
    PersistStreamSettings<FakeDocument> persist{document};
    platform::MemoryStream* stream = new platform::MemoryStream();
};

TEST_F(PersistStreamSettingsTest, AnswersOnlyItsOwnInterfacesAndIsNeverCounted)
{
    void* out = nullptr;
    EXPECT_EQ(persist.QueryInterface(IID_IPersistStreamInit, &out), S_OK);
    EXPECT_EQ(out, static_cast<IPersistStreamInit*>(&persist));
    EXPECT_EQ(persist.QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IUnknown*>(&persist));
    for (const IID& other : {IID_IPersist, IID_IPersistStream, IID_IStream}) {
        // A non-null start value makes the nullptr check below prove that a refused query clears
        // the pointer.
        out = &document;
        EXPECT_EQ(persist.QueryInterface(other, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(persist.AddRef(), 1u);
    EXPECT_EQ(persist.Release(), 1u);
    // One Release more than AddRef still gives 1, so the count never governs the lifetime of this
    // fixture member.
    EXPECT_EQ(persist.Release(), 1u);
}

TEST_F(PersistStreamSettingsTest, ClassIdDirtyAndSizeMax)
{
    CLSID id{};
    EXPECT_EQ(persist.GetClassID(&id), S_OK);
    EXPECT_EQ(id, "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid);
    EXPECT_EQ(persist.GetClassID(nullptr), E_POINTER);
    // S_FALSE is also a success code, so clean and dirty must be told apart by exact value, not
    // with SUCCEEDED.
    EXPECT_EQ(persist.IsDirty(), S_FALSE);
    document.dirty = true;
    EXPECT_EQ(persist.IsDirty(), S_OK);
    ULARGE_INTEGER size{};
    EXPECT_EQ(persist.GetSizeMax(&size), E_NOTIMPL);
}

TEST_F(PersistStreamSettingsTest, LoadMarksTheSettingsLoadedBeforeTheDocumentReads)
{
    EXPECT_EQ(persist.Load(stream), S_OK);
    EXPECT_EQ(document.loads, 1);
    EXPECT_TRUE(document.settingsLoadedDuringLoad);
    EXPECT_EQ(document.lastStream, stream);
    EXPECT_EQ(persist.Load(nullptr), E_POINTER);
    // Still 1: the null stream was refused before it reached the document.
    EXPECT_EQ(document.loads, 1);
}

TEST_F(PersistStreamSettingsTest, SavePassesClearDirtyAndReportsTheDocumentsFailure)
{
    EXPECT_EQ(persist.Save(stream, TRUE), S_OK);
    EXPECT_TRUE(document.lastClearDirty);
    EXPECT_EQ(persist.Save(stream, FALSE), S_OK);
    EXPECT_FALSE(document.lastClearDirty);
    document.saveResult = STG_E_WRITEFAULT;
    EXPECT_EQ(persist.Save(stream, TRUE), STG_E_WRITEFAULT);
    EXPECT_EQ(persist.Save(nullptr, TRUE), E_POINTER);
    // The two successful saves and the failed one reach the document; the null stream does not.
    EXPECT_EQ(document.saves, 3);
}

TEST_F(PersistStreamSettingsTest, InitNewResetsTheSettingsOnlyOnceAttachedOrLoaded)
{
    struct Case {
        bool attached;
        bool loaded;
        HRESULT result;
    };
    for (const Case c : {Case{false, false, S_FALSE}, Case{true, false, S_OK}, Case{false, true, S_OK},
                         Case{true, true, S_OK}}) {
        SCOPED_TRACE(testing::Message() << "attached " << c.attached << ", loaded " << c.loaded);
        document.attachedToHost = c.attached;
        document.settingsLoaded = c.loaded;
        // The cases share one document, so each starts from defaults and then moves two fields
        // away from them.
        document.settings.SetDefaults();
        document.settings.channel = 5;
        document.settings.preset.qrsWidth = 0.5;
        EXPECT_EQ(persist.InitNew(), c.result);
        // With neither flag set, channel stays 5 and qrsWidth 0.5; the other three cases return
        // them to 0 and 0.08.
        const bool reset = c.result == S_OK;
        EXPECT_EQ(document.settings.channel, reset ? 0 : 5);
        EXPECT_EQ(document.settings.preset.qrsWidth, reset ? 0.08 : 0.5);
        // InitNew must not mark the settings as loaded: attached but not loaded stays false even
        // after a reset.
        EXPECT_EQ(document.settingsLoaded, c.loaded);
    }
}

} // namespace
