// A running host for each test, and access to the framework's test exports.
#pragma once

#include "host/app/HostStartup.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/Library.h"

#include <gtest/gtest.h>

// The framework library, once loaded (it stays loaded for the process).
inline HMODULE FrameworkLibrary() { return GetModuleHandleW(L"Hfw.dll"); }

template <class Proc>
Proc FrameworkExport(const char* name)
{
    return reinterpret_cast<Proc>(GetProcAddress(FrameworkLibrary(), name));
}

// The class object registered for clsid, asked for I; null when there is none.
template <class I>
I* ClassObject(REFCLSID clsid, REFIID iid)
{
    void* out = nullptr;
    if (FAILED(CoGetClassObject(clsid, CLSCTX_ALL, nullptr, iid, &out)))
        return nullptr;
    return static_cast<I*>(out);
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartHost(), S_OK); }
    void TearDown() override { StopHost(); }
};
