/*
 * Pairs an HRESULT with message text held in a shared String representation, so copying an
 * exception allocates nothing and can be noexcept.
 */
#include "core/XKVT.h"

#include "core/HResultMessage.h"

XKVT::XKVT(HRESULT code) : code_(code), message_(HResultMessage(code)) {}

XKVT::XKVT(const KVT::String& message) : code_(KVT_E_MESSAGE), message_(message) {}

XKVT::XKVT(const XKVT& other) noexcept = default;

XKVT& XKVT::operator=(const XKVT& other) noexcept = default;

XKVT::~XKVT() = default;

const char* XKVT::what() const noexcept
{
    try {
        const char* narrow = message_.GetNarrow();
        // A null narrow copy becomes an empty string, since callers of what() use the result as
        // text unchecked.
        return narrow != nullptr ? narrow : "";
    } catch (...) {
        // Out of memory for the narrow copy: what() must not throw.
        return "XKVT: the message is not available";
    }
}

KVT::String XKVT::Message() const
{
    return message_;
}
