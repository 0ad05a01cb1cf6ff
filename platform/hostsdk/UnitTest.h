// Self-test objects of modules and the host's unit-test registry (CLSID_UnitTestRegistry).
#pragma once

#include "platform/hostsdk/Guids.h"
#include "platform/hostsdk/HostTypes.h"

// A module's self-test object. The host calls RegisterTests before it counts or runs the tests.
struct IUnitTest : public IUnknown {
    STDMETHOD(GetCount)(LONG* count) PURE;
    // Runs one test; the outcome is read with GetResult.
    STDMETHOD(Run)(LONG index) PURE;
    STDMETHOD(GetName)(LONG index, KVT::IKVTString** name) PURE;
    // Passed (VARIANT_TRUE) or not, and the failure message of the last run.
    STDMETHOD(GetResult)(VARIANT_BOOL* passed, KVT::IKVTString** message) PURE;
    STDMETHOD(RegisterTests)() PURE;
    // The contact address of the test's owner.
    STDMETHOD(GetOwner)(KVT::IKVTString** owner) PURE;
    STDMETHOD(GetNumber)(LONG index, double* number) PURE;
};

struct IUnitTestRegistry : public IUnknown {
    // Keeps a reference to test. E_POINTER for null.
    STDMETHOD(RegisterTest)(IUnitTest* test) PURE;
};
