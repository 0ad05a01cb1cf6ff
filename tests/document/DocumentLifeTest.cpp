// The document's life in the host: its registrations and their undoing, its interfaces and its views.
#include "DocumentHost.h"

namespace doctest {
namespace {

TEST_F(DocumentTest, RegistersWithTheDataDocumentAndUndoesItWhenDetached)
{
    ECGDoc& doc = Open();
    // The whole list is compared, so this also shows that the document registered once and that no
    // other sink is present. The list holds IOnlineDataSink pointers, hence the cast to that base
    // before comparing addresses.
    EXPECT_EQ(data->online->sinks, std::vector<IOnlineDataSink*>{static_cast<IOnlineDataSink*>(&doc)});
    KVT::COMPtr<IPlexaDataChildData> child;
    ASSERT_EQ(data->FindChildData(0, GetAnalyserChildDataKey(), child.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(child.Get(), static_cast<IPlexaDataChildData*>(&doc.Analyser()));
    EXPECT_EQ(doc.Analyser().Document(), static_cast<AnalysisContext*>(&doc));

    // The test holds the analyser through its own pointer because it is read again after Detach,
    // when the document no longer vouches for it.
    KVT::COMPtr<BeatAnalyser> analyser(&doc.Analyser());
    EXPECT_EQ(doc.Detach(), S_OK);
    EXPECT_TRUE(data->online->sinks.empty());
    // S_FALSE is the lookup's answer for a key with no child. ReleaseAndGetAddressOf drops the
    // pointer kept from the first lookup before the slot is used again.
    EXPECT_EQ(data->FindChildData(0, GetAnalyserChildDataKey(), child.ReleaseAndGetAddressOf()), S_FALSE);
    // An analyser can outlive its document, so its back pointer has to be cleared or it would
    // point at a destroyed object.
    EXPECT_EQ(analyser->Document(), nullptr);
    // Detaching again, then letting go, undoes nothing twice.
    EXPECT_EQ(doc.Detach(), S_OK);
}

TEST_F(DocumentTest, UndoesItsRegistrationsWhenReleasedWithoutDetach)
{
    ECGDoc& doc = Open();
    KVT::COMPtr<BeatAnalyser> analyser(&doc.Analyser());
    // The fixture's pointer is nulled before the release, so nothing later reaches the document
    // through it. From here on doc refers to a dead object, which is why the checks go through
    // data and analyser.
    static_cast<ICustomDocument2*>(std::exchange(document, nullptr))->Release();
    EXPECT_TRUE(data->online->sinks.empty());
    EXPECT_EQ(data->host->ChildDataCount(), 0u);
    EXPECT_EQ(analyser->Document(), nullptr);
}

TEST_F(DocumentTest, AnswersItsOwnInterfacesAndThePersistenceObjectOfKindZeroFormatTwo)
{
    ECGDoc& doc = Open();
    for (const IID* iid : {&IID_IECGDocInterface, &IID_IOnlineDataSink, &IID_ICustomDocument2, &IID_IObserver}) {
        void* out = nullptr;
        ASSERT_EQ(doc.QueryInterface(*iid, &out), S_OK);
        // Every COM interface begins with IUnknown's methods, so the void pointer can be released
        // this way whichever interface was asked for. One release per successful query keeps the
        // count balanced for the check after the loop.
        static_cast<IUnknown*>(out)->Release();
    }
    EXPECT_EQ(doc.GetRefCount(), 1u);

    const struct {
        LONG kind;
        LONG format;
        HRESULT answer;
    } cases[] = {{0, 2, S_OK}, {1, 2, S_FALSE}, {0, 1, S_FALSE}, {0, 3, S_FALSE}, {2, 2, S_FALSE}};
    for (const auto& c : cases) {
        // Both outputs start with junk, 9 and the address 1, to show that the call writes them
        // even when it declines. For kind 1, format 2 the answer is S_FALSE, yet value must become
        // 0 and object null.
        LONG value = 9;
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(doc.GetPersistObject(c.kind, c.format, &value, &object), c.answer) << c.kind << " " << c.format;
        EXPECT_EQ(value, 0);
        EXPECT_EQ(object != nullptr, c.answer == S_OK);
        if (object != nullptr) {
            void* persist = nullptr;
            EXPECT_EQ(object->QueryInterface(IID_IPersistStreamInit, &persist), S_OK);
            EXPECT_EQ(static_cast<IPersistStreamInit*>(persist)->IsDirty(), S_FALSE); // a new document
        }
    }
}

TEST_F(DocumentTest, AttachesViewsByKindAndDetachesOnlyTheViewASlotHolds)
{
    ECGDoc& doc = Open();
    // A null view is answered with 0, while a view of a kind that has no slot is refused with -1.
    EXPECT_EQ(doc.AttachView(nullptr), 0);
    FakeView stranger(NoViewKind);
    FakeView reserved(ReservedViewKind);
    EXPECT_EQ(doc.AttachView(&stranger), -1);
    EXPECT_EQ(doc.AttachView(&reserved), -1);
    for (const ViewSlot& slot : doc.views)
        EXPECT_FALSE(slot.attached);

    FakeView first(QTRRViewKind, 11);
    FakeView second(QTRRViewKind, 12);
    EXPECT_EQ(doc.AttachView(&first), 11);
    EXPECT_EQ(doc.AttachView(&second), 12);
    // Slots are indexed by view kind and hold one view, so a second view of the same kind takes
    // the first one's place.
    EXPECT_EQ(doc.views[QTRRViewKind].view, &second);
    // The replaced view going away leaves the newer one attached.
    doc.DetachView(&first);
    EXPECT_TRUE(doc.views[QTRRViewKind].attached);
    EXPECT_EQ(doc.views[QTRRViewKind].view, &second);
    doc.DetachView(&second);
    EXPECT_FALSE(doc.views[QTRRViewKind].attached);
    EXPECT_EQ(doc.views[QTRRViewKind].view, nullptr);

    FakeView table(TableViewKind);
    FakeView averaging(AveragingViewKind);
    doc.AttachView(&table);
    doc.AttachView(&averaging);
    // The count is taken after attaching, since attaching may itself update a view. Invalidations
    // are compared with a plain 1, so attaching must not invalidate.
    const int before = table.updates;
    doc.RefreshViews();
    EXPECT_EQ(table.updates, before + 1);
    EXPECT_EQ(table.invalidations, 1);
    EXPECT_TRUE(table.lastErase);
    EXPECT_EQ(averaging.invalidations, 1);
    // This view was refused above and sits in no slot, so a refresh must not reach it.
    EXPECT_EQ(reserved.invalidations, 0);
    // The fake views live on the stack, so they are detached before the test ends and the document
    // is not left pointing at them.
    doc.DetachView(&table);
    doc.DetachView(&averaging);
}

TEST_F(DocumentTest, AttachesItsHostObjectOnceAndNotAfterALoad)
{
    ECGDoc& doc = Open();
    doc.AttachToHost();
    doc.AttachToHost();
    EXPECT_TRUE(doc.attachedToHost);
    EXPECT_EQ(Manager().hostObjects, std::vector<IUnknown*>{static_cast<IPlexaDataDocument*>(data)});

    ECGDoc& loaded = *document;
    // This is the same document under a second name. Resetting the flag makes it look unattached,
    // so settingsLoaded alone must hold back the second attachment; the host object list stays at
    // one entry.
    loaded.attachedToHost = false;
    loaded.settingsLoaded = true;
    loaded.AttachToHost();
    EXPECT_FALSE(loaded.attachedToHost);
    EXPECT_EQ(Manager().hostObjects.size(), 1u);
}

TEST_F(DocumentTest, DocumentClassHasTheModulesNameTypeAndCategory)
{
    BSTR name = nullptr;
    ASSERT_EQ(documentClass->GetName(&name), S_OK);
    EXPECT_STREQ(name, L"Cardivue Document");
    SysFreeString(name);
    HostId typeId = 0;
    EXPECT_EQ(documentClass->GetTypeId(&typeId), S_OK);
    // The type id sits in the upper 16 bits: a document id of 3, say, would be reported as
    // 0x30000.
    EXPECT_EQ(typeId, GetECGDocTypeId() << 16);
    const GUID* guid = nullptr;
    EXPECT_EQ(documentClass->GetDocumentGUID(&guid), S_OK);
    EXPECT_EQ(*guid, ECGDocGUID);
    EXPECT_EQ(documentClass->IsCategory(&HostDocumentCategoryGUID), S_OK);
    ULONG flags = 0;
    EXPECT_EQ(documentClass->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 1u);
}

} // namespace
} // namespace doctest
