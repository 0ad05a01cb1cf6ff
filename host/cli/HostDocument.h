// The host's side of one host document: the data document over a recording and the module documents
// created in it. It creates documents through the classes the module registered, runs their commands as
// the host's menu does, and saves and restores them with the host document file (HostDocumentFile.h).
// Every failing step throws CliError naming the step; the destructor detaches and releases the documents,
// so a failed restore leaves nothing behind.
#pragma once

#include "core/COMPtr.h"
#include "host/app/HostStartup.h"
#include "host/app/MenuItemState.h"
#include "host/cli/CliError.h"
#include "host/cli/HostDocumentFile.h"
#include "host/recording/DataDocument.h"
#include "hostframework/HostId.h"
#include "platform/hostsdk/HostSdk.h"
#include "platform/win32/Library.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The host framework's export name as a Proc; CliError when the framework has none of that name.
template <class Proc>
Proc FrameworkExport(const char* name)
{
    auto proc = reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
    if (proc == nullptr)
        throw CliError(std::string("the host framework has no ") + name);
    return proc;
}

// The ECG document's class, as the module registers it and its stream names it.
inline constexpr GUID kEcgDocumentClass = "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid;

class HostDocument {
public:
    // The host must be running and the module registered for the lifetime of this object.
    explicit HostDocument(hostrec::DataDocument& data);
    ~HostDocument();
    HostDocument(const HostDocument&) = delete;
    HostDocument& operator=(const HostDocument&) = delete;

    // Creates a document through the class registered for classId, has the class register its commands
    // and subscribes it to the data document. The document is not told it is ready (SendReady).
    ICustomDocument2* CreateDocument(const GUID& classId);
    // The host's notification that the document is complete (0x80000000 with two equal values).
    void SendReady();

    // The id of the document class's command n: (registry id of classId << 16) | n.
    static HostId CommandId(const GUID& classId, USHORT n);
    // The host's own class n of the host class set: (registry id of the set << 16) + n.
    static HostId HostClassId(USHORT n);
    // Runs a menu item ("Cardivue|A&nalyze Channel") on document as a user picks it.
    void RunMenuCommand(ICustomDocument2* document, const std::wstring& path);
    // What the menu item at path shows for document: its command's update only. CliError for an unknown
    // path or a failed update.
    MenuItemState MenuCommandState(ICustomDocument2* document, const std::wstring& path);
    // Whether the document's command is enabled, as its update tells the host's menu.
    bool CommandEnabled(ICustomDocument2* document, HostId commandId, const std::string& label);
    // Runs a command as the host's menu does: asks its state first; CommandDisabledError when disabled.
    void RunCommand(ICustomDocument2* document, HostId commandId, const std::string& label);

    // The recording's reference, its comments and the stream of every document that has one; a stream
    // write the document's stream refused is a CliError. Documents stay modified: a failed save must not
    // look saved.
    HostDocumentContents Collect(const std::filesystem::path& recording,
                                 std::optional<RecordingCheck> check = std::nullopt) const;
    // Collects and writes the file (the previous file is kept when anything fails); then the documents
    // are told they were saved (MarkSaved). The recording's blocks from fileBlocks on (those sampled into
    // the document) are kept in the file with their samples, and the rate a CSV file without a time
    // column was read at.
    void Save(const std::filesystem::path& file, const std::filesystem::path& recording,
              std::optional<double> recordingRate = std::nullopt, std::optional<size_t> fileBlocks = std::nullopt,
              std::optional<RecordingCheck> check = std::nullopt);
    // Tells every document that its state reached the file.
    void MarkSaved();
    // Whether a document holds changes that no file has yet (its persist object says it is dirty).
    bool Modified() const;
    // Creates the documents of contents in this (empty) host document, loads their streams, restores the
    // comments and sends the ready notification. A document that refuses its stream (a failure, or a
    // message it shows while loading) or reads past its end is a CliError naming the file and the
    // document's class and giving the document's message; bytes it leaves unread are not damage. Comments outside the recording (OutsideRecording) are left out: the
    // returned texts say which and why.
    std::vector<std::string> Restore(const HostDocumentContents& contents, const std::string& fileName);

    // The streams of later saves refuse every write beyond bytes in all (a full medium); nullopt: none do.
    void SetStreamWriteLimit(std::optional<uint64_t> bytes) { streamWriteLimit_ = bytes; }

    hostrec::DataDocument& Data() const noexcept { return *data_.Get(); }
    const std::vector<ICustomDocument2*>& Documents() const noexcept { return documents_; }

private:
    void LoadStream(ICustomDocument2* document, const HostModuleStream& saved, const std::string& fileName);

    KVT::COMPtr<hostrec::DataDocument> data_;
    std::vector<ICustomDocument2*> documents_; // one reference each
    std::optional<uint64_t> streamWriteLimit_;
};

// Why comment does not fit the recording (a block, sample position or channel it lacks; channel -1 is
// every channel), or empty when it fits.
std::string OutsideRecording(const hostrec::Recording& recording, const hostrec::CommentRecord& comment);

} // namespace cli
