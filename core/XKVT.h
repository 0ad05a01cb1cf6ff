// The system's exception type: a standard exception carrying an HRESULT and a message.
//
// Failures inside the module are thrown as XKVT; the module's COM entry points do not catch them, so one
// thrown during a host call reaches the host, which shows or acts on it.
#pragma once

#include "core/String.h"
#include "platform/win32/WinTypes.h"

#include <exception>

class XKVT : public std::exception {
public:
    // The code and its message text (HResultMessage).
    explicit XKVT(HRESULT code);
    // Code KVT_E_MESSAGE (0xA0048210) with the message, shared.
    explicit XKVT(const KVT::String& message);
    // Copies the code and shares the message.
    XKVT(const XKVT& other) noexcept;
    XKVT& operator=(const XKVT& other) noexcept;
    ~XKVT() override;

    // The message in the thread's ANSI code page. Made on first request and kept with the message's
    // representation, so the pointer stays valid while the exception lives.
    const char* what() const noexcept override;
    // The message, shared.
    virtual KVT::String Message() const;

    HRESULT Code() const noexcept { return code_; }

private:
    HRESULT code_;
    KVT::String message_;
};
