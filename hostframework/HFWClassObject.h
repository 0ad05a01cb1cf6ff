// The module's static class objects: each links itself at the head of one module-wide list when it is
// constructed, so the list runs in the reverse order of construction. DllRegisterClassObjects walks it from
// the head and registers each link's class object with the host class registry.
#pragma once

#include "platform/hostsdk/Framework.h"

class HFWClassObject {
public:
    HFWClassObject(const HFWClassObject&) = delete;
    HFWClassObject& operator=(const HFWClassObject&) = delete;

    // The class object to register (no reference added).
    virtual IHFWClassObject* GetClassObject() = 0;

    // The next link, null at the end of the list.
    HFWClassObject* Next() const noexcept { return next_; }
    // The head of the list (the link constructed last), null while there is none.
    static HFWClassObject* First() noexcept;

protected:
    HFWClassObject() noexcept;
    // Static objects: they live until the process ends and are never unlinked.
    virtual ~HFWClassObject() = default;

private:
    HFWClassObject* next_;
};
