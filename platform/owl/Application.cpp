#include "platform/owl/Application.h"

#include "platform/win32/Resources.h"

#include <atomic>

namespace owl {

namespace {
// One pointer for the whole process: the platform is a single shared library.
std::atomic<TApplication*> applicationObject{nullptr};
} // namespace

TApplication::TApplication(LPCWSTR name, HINSTANCE instance)
    : TModule(name, instance), langId_(GetUserDefaultUILanguage())
{
    applicationObject.store(this);
}

TApplication::~TApplication()
{
    // A later application has taken over the process pointer; leave it alone.
    TApplication* self = this;
    applicationObject.compare_exchange_strong(self, nullptr);
}

TApplication* GetApplicationObject()
{
    return applicationObject.load();
}

} // namespace owl
