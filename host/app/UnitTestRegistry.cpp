#include "host/app/UnitTestRegistry.h"

#include "core/String.h"
#include "host/app/HostStartup.h"
#include "host/framework/ClassRegistry.h"
#include "platform/win32/Library.h"

#include <string>
#include <utility>

namespace {

// Puts "test <owner>" into the framework's registration log, so that the order of a module's
// registrations can be seen in one place. A self-test object names no tests before RegisterTests, so
// its owner's address names it. Without a framework (or an owner) nothing is logged.
void NoteTestRegistration(IUnitTest* test)
{
    HMODULE framework = HostFrameworkModule();
    if (framework == nullptr)
        return;
    auto note = reinterpret_cast<HfwNoteRegistrationProc>(GetProcAddress(framework, HfwNoteRegistrationName));
    if (note == nullptr)
        return;
    KVT::IKVTString* owner = nullptr;
    std::wstring entry = L"test";
    if (SUCCEEDED(test->GetOwner(&owner)) && owner != nullptr) {
        KVT::String text;
        text.Adopt(owner);
        entry += L" ";
        entry += text.c_str();
    }
    note(entry.c_str());
}

} // namespace

void* UnitTestRegistry::Find(REFIID iid)
{
    return iid == IID_IUnknown || iid == IID_IUnitTestRegistry ? static_cast<IUnitTestRegistry*>(this) : nullptr;
}

STDMETHODIMP UnitTestRegistry::RegisterTest(IUnitTest* test)
{
    if (test == nullptr)
        return E_POINTER;
    test->AddRef();
    tests_.push_back(test);
    NoteTestRegistration(test);
    return S_OK;
}

void UnitTestRegistry::Clear()
{
    // Taken out first: a test's destructor may register or look at the registry.
    auto tests = std::exchange(tests_, {});
    for (auto it = tests.rbegin(); it != tests.rend(); ++it)
        (*it)->Release();
}
