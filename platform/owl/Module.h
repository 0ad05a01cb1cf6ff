// The toolkit's module object: a named loaded image (the executable or a library) and its instance handle.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>

namespace owl {

class TModule {
public:
    // name may be null (empty name); instance is the image's instance handle (null: the executable).
    TModule(LPCWSTR name, HINSTANCE instance);
    virtual ~TModule();
    TModule(const TModule&) = delete;
    TModule& operator=(const TModule&) = delete;

    HINSTANCE GetHandle() const { return instance_; }
    HINSTANCE GetInstance() const { return instance_; }
    operator HINSTANCE() const { return instance_; }

    LPCWSTR GetName() const { return name_.c_str(); }
    void SetName(LPCWSTR name);

private:
    std::wstring name_;
    HINSTANCE instance_;
};

} // namespace owl
