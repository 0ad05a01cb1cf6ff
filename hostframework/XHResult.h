// The exception type of the host framework start-up: it carries only the HRESULT that failed.
#pragma once

#include "platform/win32/WinTypes.h"

#include <exception>

class XHResult : public std::exception {
public:
    explicit XHResult(HRESULT code) noexcept : code_(code) {}

    const char* what() const noexcept override { return "host framework start-up failed"; }
    HRESULT Code() const noexcept { return code_; }

private:
    HRESULT code_;
};
