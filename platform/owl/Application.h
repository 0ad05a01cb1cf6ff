// The toolkit's application object: the process's one application, its user-interface language and main window.
#pragma once

#include "platform/owl/Module.h"

namespace owl {

class TApplication : public TModule {
public:
    // Becomes the process's application object (GetApplicationObject) until it is destroyed. The language is
    // the user's default user-interface language.
    explicit TApplication(LPCWSTR name = nullptr, HINSTANCE instance = nullptr);
    ~TApplication() override;

    // The language of the application's user interface; resources are looked up in it first.
    LANGID GetLangId() const { return langId_; }
    void SetLangId(LANGID langId) { langId_ = langId; }

    // The main window's handle; null until the host sets one.
    HWND GetMainWindowHandle() const { return mainWindow_; }
    void SetMainWindowHandle(HWND window) { mainWindow_ = window; }

private:
    LANGID langId_;
    HWND mainWindow_ = nullptr;
};

// The process's application object: the TApplication constructed last, null once it is destroyed or when
// none was made.
TApplication* GetApplicationObject();

} // namespace owl
