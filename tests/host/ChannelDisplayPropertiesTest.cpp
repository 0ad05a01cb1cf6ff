// The host's property keys and a channel's display property object, read as the module reads them.
#include "HostFixture.h"

#include "platform/hostsdk/HostSdk.h"

#include <gtest/gtest.h>

namespace {

// Fetches the property key factory from the running host's class registry, then reads a display
// property object through keys made by that factory. ReadLong turns an id into a key, reads one
// value and releases the key. The test makes the property object with the framework's exported
// create function, checks its defaults, and checks a written value in two 16-bit forms. The base
// SetUp has to come first, and the factory goes back before the base TearDown.
class ChannelDisplayPropertiesTest : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        IClassRegistry* classes = ClassObject<IClassRegistry>(CLSID_HFWFrameWork, IID_IClassRegistry);
        ASSERT_NE(classes, nullptr);
        void* found = nullptr;
        ASSERT_EQ(classes->GetObject(HostServiceId::PropertyKeyFactory, IID_IPropertyKeyFactory, &found), S_OK);
        classes->Release();
        keys = static_cast<IPropertyKeyFactory*>(found);
    }
    void TearDown() override
    {
        keys->Release();
        HostFixture::TearDown();
    }

    LONG ReadLong(IHostPropertyObject* properties, HostId id, HRESULT expected = S_OK)
    {
        IUnknown* key = nullptr;
        EXPECT_EQ(keys->CreateKey(id, 0, &key), S_OK);
        // Starts at a value that no check expects. The refused read of 0x800c0001 must give 0, so
        // GetLong has to clear the output itself when it fails.
        LONG value = -1;
        EXPECT_EQ(properties->GetLong(key, &value), expected) << std::hex << id;
        key->Release();
        return value;
    }

    IPropertyKeyFactory* keys = nullptr;
};

TEST_F(ChannelDisplayPropertiesTest, AChannelStartsWithTheHostsDefaultsAndTakesNewValues)
{
    auto create = FrameworkExport<HfwCreateChannelDisplayPropertiesProc>(HfwCreateChannelDisplayPropertiesName);
    auto set = FrameworkExport<HfwSetChannelDisplayPropertyProc>(HfwSetChannelDisplayPropertyName);
    ASSERT_TRUE(create != nullptr && set != nullptr);
    IUnknown* object = nullptr;
    // The 2 passed here is also the default expected below for 0x800c000d.
    ASSERT_EQ(create(2, &object), S_OK);
    IHostPropertyObject* properties = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostPropertyObject, reinterpret_cast<void**>(&properties)), S_OK);

    const struct {
        HostId id;
        LONG value;
    } defaults[] = {
        {0x800c000d, 2}, {0x800c000a, 15}, {0x800c000c, 1}, {0x800c0006, 1}, {0x800c0007, 1},
        {0x800c0009, 1}, {0x800c000b, 0}, {0x800c000e, 0}, {0x800c004b, 0},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(ReadLong(properties, d.id), d.value) << std::hex << d.id;
    EXPECT_EQ(ReadLong(properties, 0x800c0001, E_INVALIDARG), 0) << "a property the channel has not";

    ASSERT_EQ(set(object, 0x800c000d, 40), S_OK);
    IUnknown* key = nullptr;
    ASSERT_EQ(keys->CreateKey(0x800c000d, 0, &key), S_OK);
    SHORT colour = 0;
    EXPECT_EQ(properties->GetShort(key, &colour), S_OK);
    EXPECT_EQ(colour, 40);
    USHORT unsignedColour = 0;
    EXPECT_EQ(properties->GetUShort(key, &unsignedColour), S_OK);
    EXPECT_EQ(unsignedColour, 40u);
    key->Release();

    // key still holds the pointer released above, so the null check that follows proves that a
    // refused CreateKey clears its output.
    EXPECT_EQ(keys->CreateKey(0x00000005, 0, &key), E_INVALIDARG) << "an id without the high bit names no property";
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(set(keys, 0x800c000d, 1), E_INVALIDARG) << "only the host's display property objects are written";
    properties->Release();
    object->Release();
}

} // namespace
