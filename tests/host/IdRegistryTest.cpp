// The framework's id registry, through IIdRegistry of the running host, and its id limit.
#include "HostFixture.h"
#include "host/framework/IdRegistry.h"
#include "platform/hostsdk/Framework.h"

#include <cwctype>
#include <string>

namespace {

// Checks the mapping between GUIDs and 16-bit ids in both directions, and the text form of the
// 32-bit ids built on it. A GUID gets an id when it is first asked for and keeps it; shifted left
// by 16 bits, that id leaves the low half for a number chosen by the caller. The fixture tests
// share the running host's registry, whose ids outlast a restart, so they compare ids with each
// other rather than with fixed numbers. The last test fills a registry of its own, where the
// numbers are known.
constexpr GUID kGuidA = "{3A7D80F0-59D6-11D3-80AE-005004AD3C53}"_guid;
constexpr GUID kGuidB = "{C203FC30-7AAA-11D3-80B9-005004AD3C53}"_guid;
constexpr GUID kGuidC = "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid;

class IdRegistryTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
        ASSERT_NE(ids, nullptr);
    }
    void TearDown() override
    {
        // Null when SetUp stopped early, or when the restart test failed between its release and
        // its new fetch.
        if (ids != nullptr)
            ids->Release();
        HostFixture::TearDown();
    }

    USHORT IdOf(const GUID& guid)
    {
        USHORT id = 0;
        EXPECT_EQ(ids->GetGuidId(guid, &id), S_OK);
        return id;
    }
    std::wstring TextOf(HostId id)
    {
        BSTR text = nullptr;
        EXPECT_EQ(ids->GetIdText(0, id, &text), S_OK);
        // A null BSTR stands for an empty string, and SysFreeString accepts null. The text is
        // copied before it is freed.
        std::wstring result = text != nullptr ? text : L"";
        SysFreeString(text);
        return result;
    }
    std::wstring GuidText(const GUID& guid)
    {
        // A GUID in braces has 38 characters, 32 digits, 4 hyphens and 2 braces; the terminator
        // makes 39.
        OLECHAR text[39];
        StringFromGUID2(guid, text, 39);
        return text;
    }

    IIdRegistry* ids = nullptr;
};

TEST_F(IdRegistryTest, EachGuidKeepsOneIdOfItsOwn)
{
    const USHORT a = IdOf(kGuidA);
    const USHORT b = IdOf(kGuidB);
    EXPECT_NE(a, b);
    EXPECT_EQ(IdOf(kGuidA), a);
    EXPECT_EQ(IdOf(kGuidB), b);
    for (USHORT id : {a, b}) {
        EXPECT_GE(id, 1);
        EXPECT_LE(id, IdRegistry::MaxId) << "registry ids must not reach the fixed host ids";
    }
}

TEST_F(IdRegistryTest, IdsSurviveARestartOfTheHost)
{
    const USHORT a = IdOf(kGuidA);
    ids->Release();
    // Cleared so that TearDown does not release the pointer a second time if the restart fails.
    ids = nullptr;
    StopHost();
    ASSERT_EQ(StartHost(), S_OK);
    ids = ClassObject<IIdRegistry>(CLSID_HFWFrameWork, IID_IIdRegistry);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(IdOf(kGuidA), a);
}

TEST_F(IdRegistryTest, IdGivesBackItsGuid)
{
    const USHORT c = IdOf(kGuidC);
    const GUID* guid = nullptr;
    ASSERT_EQ(ids->GetIdGuid(c, &guid), S_OK);
    ASSERT_NE(guid, nullptr);
    EXPECT_EQ(*guid, kGuidC);

    // The pointer is the registry's own and stays put while more ids are handed out.
    IdOf("{24DC3F51-3BE6-4564-99F0-3EDC0CE0E421}"_guid);
    const GUID* again = nullptr;
    ASSERT_EQ(ids->GetIdGuid(c, &again), S_OK);
    // Compares addresses, not GUID values: a registry that moved its entries while growing would
    // fail here.
    EXPECT_EQ(again, guid);
}

TEST_F(IdRegistryTest, UnknownIdsAndNullOutsAreRefused)
{
    const GUID* guid = &kGuidA;
    EXPECT_EQ(ids->GetIdGuid(0, &guid), E_INVALIDARG);
    EXPECT_EQ(guid, nullptr);
    guid = &kGuidA;
    // Within the permitted range, but not handed out yet, so it is refused like 0.
    EXPECT_EQ(ids->GetIdGuid(IdRegistry::MaxId, &guid), E_INVALIDARG);
    EXPECT_EQ(guid, nullptr);

    EXPECT_EQ(ids->GetGuidId(kGuidA, nullptr), E_POINTER);
    EXPECT_EQ(ids->GetIdGuid(1, nullptr), E_POINTER);
    EXPECT_EQ(ids->GetIdText(0, 1, nullptr), E_POINTER);
    EXPECT_EQ(ids->GetTextId(0, L"0x1", nullptr), E_POINTER);
}

TEST_F(IdRegistryTest, TextFormsOfIds)
{
    // The GUID's id fills the high half. With id 5, a is 0x00050000 and a + 31 is 0x0005001F.
    const HostId a = static_cast<HostId>(IdOf(kGuidA)) << 16;
    const std::wstring guidA = GuidText(kGuidA);
    struct Case {
        HostId id;
        std::wstring text;
    };
    // An id whose high half belongs to a known GUID is written as that GUID plus the low half in
    // decimal; the others become 0x and eight upper-case hex digits. Each text must also lead back
    // to its id.
    const Case cases[] = {
        {a, guidA + L"+0"},
        {a + 31, guidA + L"+31"},
        {a + 0xFFFF, guidA + L"+65535"},
        {0x80000007, L"0x80000007"},
        {0x800C004B, L"0x800C004B"},
        {0x7FFE0001, L"0x7FFE0001"}, // high half never handed out
        {0, L"0x00000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextOf(c.id), c.text) << std::hex << c.id;
        HostId back = 0;
        EXPECT_EQ(ids->GetTextId(0, c.text.c_str(), &back), S_OK);
        EXPECT_EQ(back, c.id) << std::hex << c.id;
    }
}

TEST_F(IdRegistryTest, TextsThatNameIds)
{
    const HostId b = static_cast<HostId>(IdOf(kGuidB)) << 16;
    const std::wstring guidB = GuidText(kGuidB);
    std::wstring lower = guidB;
    for (wchar_t& ch : lower)
        ch = static_cast<wchar_t>(towlower(ch));
    struct Case {
        std::wstring text;
        HostId id;
    };
    // Reading is more lenient than writing: a GUID alone means number 0, letter case is free, and
    // spaces around the text are ignored.
    const Case cases[] = {
        {guidB, b},
        {lower + L"+2", b + 2},
        {L"  " + guidB + L"+16 ", b + 16},
        {L"0x8000000a", 0x8000000a},
        {L"0XFFFFFFFF", 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        HostId id = 0;
        EXPECT_EQ(ids->GetTextId(0, c.text.c_str(), &id), S_OK) << c.text;
        EXPECT_EQ(id, c.id) << c.text;
    }
}

TEST_F(IdRegistryTest, MalformedTextsGiveNoId)
{
    const std::wstring guidB = GuidText(kGuidB);
    // The numeric limits are here too: nine hex digits exceed 32 bits, and +65536 would carry into
    // the half that holds the GUID's id, while +65535 is still valid. Cutting guidB to 37
    // characters removes its closing brace.
    const std::wstring cases[] = {
        L"",
        L"   ",
        L"12",
        L"0x",
        L"0x123456789",
        L"0xG1",
        L"{not-a-guid}",
        guidB.substr(0, 37),
        guidB + L"+",
        guidB + L"+65536",
        guidB + L"-1",
        guidB + L"+1x",
        guidB + L"1",
    };
    for (const std::wstring& text : cases) {
        HostId id = 0xDEADBEEF;
        EXPECT_EQ(ids->GetTextId(0, text.c_str(), &id), E_INVALIDARG) << text;
        EXPECT_EQ(id, 0u) << text;
    }
    HostId id = 1;
    // A null text is a bad argument, while a null output pointer gives E_POINTER.
    EXPECT_EQ(ids->GetTextId(0, nullptr, &id), E_INVALIDARG);
}

TEST_F(IdRegistryTest, TextOfAnUnseenGuidHandsOutItsId)
{
    constexpr GUID fresh = "{0E5E1A11-9C3B-4D52-8E11-3A0F6B1C2D77}"_guid;
    HostId id = 0;
    ASSERT_EQ(ids->GetTextId(0, (GuidText(fresh) + L"+3").c_str(), &id), S_OK);
    // IdOf must come after the text lookup; called first, it would hand out the id itself and the
    // test would prove nothing.
    EXPECT_EQ(id, (static_cast<HostId>(IdOf(fresh)) << 16) + 3);
}

TEST(IdRegistryLimit, IdsStopBeforeTheFixedHostIds)
{
    // A separate instance, because filling the host's registry would leave no ids for other tests.
    IdRegistry registry;
    GUID guid{};
    // Data1 alone makes each GUID new, and ids run upward from 1, so the nth GUID gets n. The
    // counter is wider than an id and can step past MaxId without wrapping.
    for (uint32_t n = 1; n <= IdRegistry::MaxId; ++n) {
        guid.Data1 = n;
        ASSERT_EQ(registry.IdOf(guid), static_cast<USHORT>(n));
    }
    guid.Data1 = 0xFFFFFFFF;
    EXPECT_FALSE(registry.IdOf(guid).has_value());
    // Known GUIDs keep their ids; the text form of a fresh GUID finds none.
    guid.Data1 = 7;
    EXPECT_EQ(registry.IdOf(guid), 7);
    EXPECT_FALSE(registry.IdOfText(L"{0E5E1A11-9C3B-4D52-8E11-3A0F6B1C2D77}").has_value());
}

} // namespace
