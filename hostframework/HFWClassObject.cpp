#include "hostframework/HFWClassObject.h"

namespace {

// Constant-initialised, so links made by static initialisers in any order of files find it ready.
constinit HFWClassObject* g_firstClassObject = nullptr;

} // namespace

HFWClassObject::HFWClassObject() noexcept : next_(g_firstClassObject)
{
    g_firstClassObject = this;
}

HFWClassObject* HFWClassObject::First() noexcept
{
    return g_firstClassObject;
}
