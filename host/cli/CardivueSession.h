// One run of the host with the Cardivue module: the host started, the module loaded and registered, a
// recording opened in a data document and the module's ECG document created in it, as the real host does
// when the user adds the analysis to a recording. Every failing step throws CliError naming the step.
#pragma once

#include "core/COMPtr.h"
#include "host/app/LedgerixSheet.h"
#include "host/cli/HostDocument.h"
#include "host/recording/DataDocument.h"
#include "platform/hostsdk/HostSdk.h"
#include "platform/win32/MessageBox.h"

#include <filesystem>
#include <memory>
#include <string>

namespace cli {

class CardivueSession {
public:
    // Starts the host and installs the message-box responder (text to stderr, default button).
    CardivueSession();
    // Runs the messages left, detaches and releases the document, runs the messages that caused, then stops
    // the host and unloads the module (a process runs one host at a time; the module's caches of host
    // services must not outlive the host that gave them).
    ~CardivueSession();
    CardivueSession(const CardivueSession&) = delete;
    CardivueSession& operator=(const CardivueSession&) = delete;

    // Each step below runs the thread's messages when it is done (Pump), as the host's message loop would
    // between two user actions.

    // Runs the queued messages, the paints and the idle pass; CliError when the module's windows keep
    // posting without end.
    void Pump();

    // Loads the module (its DllMain runs) and calls its DllRegisterClassObjects. Once per session.
    void LoadModule(const std::filesystem::path& modulePath);
    // Puts the recording into a new data document (the documents of a recording opened before are released).
    hostrec::DataDocument& OpenRecording(std::shared_ptr<hostrec::Recording> recording);
    // Creates the ECG document through the document class the module registered, subscribes it to the data
    // document, has its commands put into the host menu and tells it the document is ready.
    void OpenEcgDocument();
    // The id of the ECG document's command n: (registry id of the document's GUID << 16) | n.
    HostId DocumentCommandId(USHORT n) const;
    // Runs the menu item at path ("Cardivue|A&nalyze Channel") on the ECG document as a user picks it: the
    // host asks the command's state and runs it when enabled (CommandDisabledError otherwise).
    void RunMenuCommand(const std::wstring& path);
    // What the menu item at path shows for the ECG document (its command's update only).
    MenuItemState MenuCommandState(const std::wstring& path);
    // Runs a command on the ECG document as the host's menu does: asks its state first and refuses a
    // disabled command (CommandDisabledError). label names the command in errors.
    void RunCommand(HostId commandId, const std::string& label);

    // The ECG document (held by the host document); null before OpenEcgDocument.
    ICustomDocument2* EcgDocument() const noexcept { return document_; }
    // The host document of the open recording, and its data document.
    HostDocument& Host() const;
    hostrec::DataDocument& Data() const;
    HMODULE Module() const noexcept { return module_; }
    // The open data document's Ledgerix (the host's results sheet); CliError before OpenRecording.
    LedgerixSheet& Ledgerix() const;

private:
    HMODULE module_ = nullptr;
    std::unique_ptr<HostDocument> host_;
    KVT::COMPtr<LedgerixSheet> ledgerix_;
    ICustomDocument2* document_ = nullptr; // the ECG document, held by host_
    platform::MessageBoxResponder previousResponder_;
};

// The folder of the running executable (the host's modules sit beside it).
std::filesystem::path ProgramFolder();

} // namespace cli
