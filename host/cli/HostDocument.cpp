/*
 * Keeps the module documents created over one data document and drives them through their COM
 * interfaces as a host would. CreateDocument looks the class up in the framework's registry,
 * creates the document, registers its commands and subscribes it; Restore does this for each saved
 * stream, then adds the comments and sends the ready notification. Commands run either by menu
 * path through exports of the framework or by id through the document's command handler. Collect
 * gathers the streams for Save, which lets the documents clear their modified flags only after the
 * file is written.
 */
#include "host/cli/HostDocument.h"
#include "core/COMPtr.h"

#include "host/app/HostStartup.h"
#include "host/cli/CliError.h"
#include "host/cli/HostStream.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Persist.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"
#include "host/recording/RecordingError.h"

#include <cwchar>
#include <iomanip>
#include <sstream>

namespace cli {

namespace {

// Prints eight upper-case digits with leading zeros: E_FAIL gives 0x80004005. The width holds for
// the next output only, so it is set right before the number.
std::string Hex(HRESULT hr)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(hr);
    return text.str();
}

std::string GuidText(const GUID& guid)
{
    // The text form has 38 characters with its braces and hyphens; with the ending NUL it fits in
    // 40.
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return platform::WideToUtf8(text);
}

// Asks the framework's class object itself for iid, so no instance is created. The name in what is
// used for the error text only.
template <class I>
KVT::COMPtr<I> FrameworkObject(REFIID iid, const char* what)
{
    void* out = nullptr;
    const HRESULT hr = CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, iid, &out);
    if (FAILED(hr) || out == nullptr)
        throw CliError(std::string("the host framework has no ") + what + " (" + Hex(hr) + ")");
    KVT::COMPtr<I> object;
    // Attach takes over the reference the call returned; adding another one here would leak the
    // object.
    object.Attach(static_cast<I*>(out));
    return object;
}

// Returns the 16-bit id that makes up the upper half of a HostId. CreateDocument, CommandId and
// HostClassId build their ids from it.
USHORT RegistryId(const GUID& guid)
{
    auto ids = FrameworkObject<IIdRegistry>(IID_IIdRegistry, "id registry");
    USHORT id = 0;
    const HRESULT hr = ids->GetGuidId(guid, &id);
    if (FAILED(hr))
        throw CliError("the id registry gives the class " + GuidText(guid) + " no id (" + Hex(hr) + ")");
    return id;
}

// The state a command handler gives a menu item.
class CommandState final : public ICommandUI {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_ICommandUI ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Lives on the caller's stack.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    // The count never changes, so a handler's Release cannot delete an object on the stack. The
    // pointer is good only until the call to Update returns.
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetText(KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP Enable(VARIANT_BOOL enable) override
    {
        // VARIANT_TRUE is -1, so the test is against VARIANT_FALSE and takes any other value as
        // enabled.
        enabled = enable != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP SetCheck(LONG, LONG) override { return S_OK; }

    // Stays true when the handler never calls Enable: a command counts as enabled until its
    // document says otherwise.
    bool enabled = true;
};

// Converts a BSTR the caller owns and frees it, so the pointer must not be used afterwards. Null
// gives an empty string, and SysFreeString accepts null.
std::string TakeText(BSTR text)
{
    std::string utf8 = text != nullptr ? platform::WideToUtf8(text) : std::string();
    SysFreeString(text);
    return utf8;
}

// The document's stream object (kind 0, stream format 2), or null when it keeps no stream.
KVT::COMPtr<IPersistStreamInit> PersistObject(ICustomDocument2* document)
{
    KVT::COMPtr<IUnknown> object;
    LONG value = 0;
    // Success codes other than S_OK, such as S_FALSE, also count as having no stream, as does S_OK
    // without an object.
    if (document->GetPersistObject(0, 2, &value, object.ReleaseAndGetAddressOf()) != S_OK || !object)
        return {};
    return KVT::QueryAs<IPersistStreamInit>(object.Get(), IID_IPersistStreamInit);
}

KVT::COMPtr<platform::MemoryStream> NewStream(DWORD mode, std::vector<BYTE> bytes = {})
{
    KVT::COMPtr<platform::MemoryStream> stream;
    stream.Attach(new platform::MemoryStream(mode, std::move(bytes)));
    return stream;
}

} // namespace

HostDocument::HostDocument(hostrec::DataDocument& data)
{
    // Attach does not count, so the reference is added first. The data document then outlives this
    // object even if the caller releases its own reference.
    data.AddRef();
    data_.Attach(&data);
}

HostDocument::~HostDocument()
{
    // Goes from the newest document to the oldest and detaches each before giving up its
    // reference. The member data_ is released after this body, so the data document still exists
    // while the documents detach.
    for (auto it = documents_.rbegin(); it != documents_.rend(); ++it) {
        (*it)->Detach();
        (*it)->Release();
    }
}

ICustomDocument2* HostDocument::CreateDocument(const GUID& classId)
{
    auto registry = FrameworkObject<IClassRegistry>(IID_IClassRegistry, "class registry");
    void* out = nullptr;
    // The class is addressed by its registry id in the upper 16 bits with zero below: id 0x0012
    // gives 0x00120000. The braces convert the id to HostId before the shift.
    HRESULT hr = registry->GetObject(HostId{RegistryId(classId)} << 16, IID_ICustomDocClass, &out);
    if (FAILED(hr) || out == nullptr)
        throw CliError("no document class " + GuidText(classId) + " is registered (" + Hex(hr) + ")");
    KVT::COMPtr<ICustomDocClass> documentClass;
    documentClass.Attach(static_cast<ICustomDocClass*>(out));

    ICustomDocument2* document = nullptr;
    IUnknown* hostObject = static_cast<IPlexaDataDocument*>(data_.Get());
    hr = documentClass->CreateInstance(0, hostObject, 0, &document, 0);
    if (FAILED(hr) || document == nullptr)
        throw CliError("the document of class " + GuidText(classId) + " could not be created (" + Hex(hr) + ")");
    // Listed before the remaining steps, so that the destructor detaches and releases the document
    // when one of them throws. The list takes over the reference CreateInstance returned.
    documents_.push_back(document);
    // The host asks the class for the document's commands before it shows the document's menu.
    hr = documentClass->RegisterObjectCommands(document, documentClass.Get());
    if (FAILED(hr))
        throw CliError("the document class " + GuidText(classId) + " gave no commands (" + Hex(hr) + ")");
    auto observer = KVT::QueryAs<IObserver>(document, IID_IObserver);
    if (!observer)
        throw CliError("the document of class " + GuidText(classId) + " does not observe its data document");
    observer->Subscribe(static_cast<ISubject*>(data_.Get()));
    return document;
}

// Restore calls this last, when the streams and comments are in place. CreateDocument does not
// call it, so a caller that creates documents directly must do so itself. The refusal text becomes
// part of the error.
void HostDocument::SendReady()
{
    const hostrec::RaiseResult ready = data_->RaiseDocumentReady();
    if (FAILED(ready.hr))
        throw CliError("a document refused the opened recording: " + platform::WideToUtf8(ready.refusal));
}

// Registry id 0x0012 and command 3 give 0x00120003. The lower 16 bits are zero after the shift, so
// the "|" here and the "+" in HostClassId join the halves alike.
HostId HostDocument::CommandId(const GUID& classId, USHORT n) { return (HostId{RegistryId(classId)} << 16) | n; }

HostId HostDocument::HostClassId(USHORT n) { return (HostId{RegistryId(HostClassSetGUID)} << 16) + n; }

// Leaves the search for the item to the framework's export, which hands back two strings. Both are
// freed before any error is thrown.
void HostDocument::RunMenuCommand(ICustomDocument2* document, const std::wstring& path)
{
    const auto run = FrameworkExport<HfwRunMenuCommandProc>(HfwRunMenuCommandName);
    BSTR state = nullptr;
    BSTR problem = nullptr;
    const HRESULT hr = run(path.c_str(), document, &state, &problem);
    // The state is not needed here; the call is made to free the string.
    TakeText(state);
    const std::string why = TakeText(problem);
    // Tested before FAILED, because E_ACCESSDENIED is a failure code too and would otherwise end
    // as a plain CliError instead of a CommandDisabledError.
    if (hr == E_ACCESSDENIED)
        throw CommandDisabledError("'" + platform::WideToUtf8(path) + "' is disabled");
    if (FAILED(hr))
        throw CliError("'" + platform::WideToUtf8(path) + "' failed (" + Hex(hr) + ")" +
                       (why.empty() ? "" : ": " + why));
}

MenuItemState HostDocument::MenuCommandState(ICustomDocument2* document, const std::wstring& path)
{
    const auto update = FrameworkExport<HfwUpdateMenuCommandProc>(HfwUpdateMenuCommandName);
    BSTR state = nullptr;
    BSTR problem = nullptr;
    const HRESULT hr = update(path.c_str(), document, &state, &problem);
    // The length comes from the BSTR itself, not from a search for a NUL.
    const std::wstring text = state != nullptr ? std::wstring(state, SysStringLen(state)) : std::wstring();
    SysFreeString(state);
    const std::string why = TakeText(problem);
    if (FAILED(hr))
        throw CliError("'" + platform::WideToUtf8(path) + "' failed (" + Hex(hr) + ")" +
                       (why.empty() ? "" : ": " + why));
    // The state reads: enabled E check C[ text "T"].
    MenuItemState item;
    // These values stand when swscanf finds nothing to read: an empty state gives an enabled item
    // without a check mark.
    long enabled = 1;
    long check = 0;
    std::swscanf(text.c_str(), L"enabled %ld check %ld", &enabled, &check);
    item.enabled = enabled != 0;
    item.checked = check != 0;
    const std::size_t quoted = text.find(L" text \"");
    // The mark before the text is 7 characters long and the closing quote is the last character.
    // For 'enabled 1 check 0 text "Stop"' quoted is 17 and the size 29, so 29 - 17 - 8 = 4
    // characters are taken from 24 on. The size test keeps that subtraction from wrapping below
    // zero when the closing quote is missing. Quotes inside the text are kept.
    if (quoted != std::wstring::npos && text.size() >= quoted + 8)
        item.text = text.substr(quoted + 7, text.size() - quoted - 8);
    return item;
}

// Calls the handler's Update with a CommandState that records what the document passes to Enable.
// The label is used in error texts only.
bool HostDocument::CommandEnabled(ICustomDocument2* document, HostId commandId, const std::string& label)
{
    auto handler = KVT::QueryAs<IHFWCommandHandler>(document, IID_IHFWCommandHandler);
    if (!handler)
        throw CliError("the document takes no commands");
    CommandState state;
    const HRESULT hr = handler->Update(commandId, &state);
    if (FAILED(hr))
        throw CliError("the state of '" + label + "' could not be read (" + Hex(hr) + ")");
    return state.enabled;
}

void HostDocument::RunCommand(ICustomDocument2* document, HostId commandId, const std::string& label)
{
    if (!CommandEnabled(document, commandId, label))
        throw CommandDisabledError("'" + label + "' is disabled");
    auto handler = KVT::QueryAs<IHFWCommandHandler>(document, IID_IHFWCommandHandler);
    const HRESULT hr = handler->Execute(commandId);
    // S_FALSE is a success code that FAILED does not catch, so a command the document does not
    // know has to be tested for by itself.
    if (hr == S_FALSE)
        throw CliError("the document has no command '" + label + "'");
    if (FAILED(hr))
        throw CliError("'" + label + "' failed (" + Hex(hr) + ")");
}

// Streams are taken in the order the documents were created, which is the order Restore creates
// them in again. A document without a stream is skipped and so will not come back from the file.
HostDocumentContents HostDocument::Collect(const std::filesystem::path& recording,
                                           std::optional<RecordingCheck> check) const
{
    HostDocumentContents contents;
    contents.recording = recording;
    contents.recordingCheck = check;
    contents.comments = data_->Comments().List();
    for (ICustomDocument2* document : documents_) {
        KVT::COMPtr<IPersistStreamInit> persist = PersistObject(document);
        if (!persist)
            continue;
        HostModuleStream saved;
        HRESULT hr = persist->GetClassID(&saved.classId);
        if (FAILED(hr))
            throw CliError("a document gave no class id for its stream (" + Hex(hr) + ")");
        auto stream = HostStream::Create(STGM_READWRITE);
        // Set on each document's stream anew, so the limit holds for one stream at a time and not
        // for their sum.
        if (streamWriteLimit_)
            stream->FailWriteAfter(*streamWriteLimit_);
        // FALSE keeps the modified flag as it is; MarkSaved clears it once the file is written.
        hr = persist->Save(stream.Get(), FALSE);
        if (FAILED(hr))
            throw CliError("the document of class " + GuidText(saved.classId) + " could not save its stream (" +
                           Hex(hr) + ")");
        // The document may not check its writes: a refused one leaves its stream incomplete.
        if (FAILED(stream->RefusedWrite()))
            throw CliError("the document of class " + GuidText(saved.classId) +
                           " could not save its stream: a write to it was refused (" + Hex(stream->RefusedWrite()) +
                           ")");
        saved.bytes = stream->Bytes();
        contents.documents.push_back(std::move(saved));
    }
    return contents;
}

void HostDocument::Save(const std::filesystem::path& file, const std::filesystem::path& recording,
                        std::optional<double> recordingRate, std::optional<size_t> fileBlocks,
                        std::optional<RecordingCheck> check)
{
    HostDocumentContents contents = Collect(recording, check);
    contents.recordingRate = recordingRate;
    const std::vector<hostrec::Block>& blocks = data_->GetRecording()->blocks;
    // With 3 blocks and fileBlocks 2 only the block at index 2 is copied. Without fileBlocks the
    // loop starts at the size and copies nothing.
    for (size_t b = fileBlocks.value_or(blocks.size()); b < blocks.size(); ++b)
        contents.sampledBlocks.push_back(blocks[b]);
    // Throws when the file cannot be written, so MarkSaved is reached only after a successful
    // write.
    WriteHostDocumentFile(file, contents);
    MarkSaved();
}

// IPersistStreamInit has no call of its own for clearing the flag: Save with TRUE does it, and the
// stream written on the way is thrown away.
void HostDocument::MarkSaved()
{
    // Each document writes its state once more and clears its modified flag.
    for (ICustomDocument2* document : documents_)
        if (KVT::COMPtr<IPersistStreamInit> persist = PersistObject(document))
            persist->Save(NewStream(STGM_READWRITE).Get(), TRUE);
}

// Stops at the first document that reports S_OK, which means dirty. A document without a persist
// object is passed over.
bool HostDocument::Modified() const
{
    for (ICustomDocument2* document : documents_)
        if (KVT::COMPtr<IPersistStreamInit> persist = PersistObject(document); persist && persist->IsDirty() == S_OK)
            return true;
    return false;
}

// Takes three things as a refusal: a failed Load, a message box shown during Load, and a read past
// the end. They are tested in this order, so a failure code is reported together with the message
// that explains it.
void HostDocument::LoadStream(ICustomDocument2* document, const HostModuleStream& saved, const std::string& fileName)
{
    const std::string what = fileName + ": the document of class " + GuidText(saved.classId);
    KVT::COMPtr<IPersistStreamInit> persist = PersistObject(document);
    if (!persist)
        throw CliError(what + " keeps no stream, but the file holds one");
    auto stream = HostStream::Create(STGM_READ, saved.bytes);
    // A document that cannot take its stream tells the user in a message box and goes on: here that
    // message is the refusal.
    std::wstring told;
    HRESULT hr = S_OK;
    {
        // Lives only for the braces around Load, so message boxes shown later are not collected
        // here. Each box gets its default answer, and several texts are joined by a space.
        platform::ScopedMessageBoxResponder responder([&told](const platform::MessageBoxRequest& request) {
            told += (told.empty() ? L"" : L" ") + request.text;
            return platform::DefaultMessageBoxAnswer(request.flags);
        });
        hr = persist->Load(stream.Get());
    }
    if (FAILED(hr))
        throw CliError(what + " refused its stream (" + Hex(hr) + ")" +
                       (told.empty() ? "" : ": " + platform::WideToUtf8(told)));
    if (!told.empty())
        throw CliError(what + " refused its stream: " + platform::WideToUtf8(told));
    // A document stays silent about a stream that ends early; reading past its end is damage. Bytes it
    // leaves unread are not: an older module reads nothing more of a record a newer one wrote.
    if (const auto& shortRead = stream->FirstShortRead())
        throw CliError(what + " read past the end of its stream: it asked for " + std::to_string(shortRead->asked) +
                       " bytes at byte " + std::to_string(shortRead->position) + " of " +
                       std::to_string(saved.bytes.size()) + " (the stream is damaged or cut short)");
}

std::vector<std::string> HostDocument::Restore(const HostDocumentContents& contents, const std::string& fileName)
{
    // Documents already present would stay beside the restored ones and be saved along with them.
    if (!documents_.empty())
        throw CliError("cannot restore " + fileName + " into a host document that has documents");
    // When a stream is refused, the documents created so far stay in documents_ for the destructor
    // to release.
    for (const HostModuleStream& saved : contents.documents)
        LoadStream(CreateDocument(saved.classId), saved, fileName);

    // Comments are kept only where the recording has their block, position and channel.
    std::vector<std::string> dropped;
    const hostrec::Recording& recording = *data_->GetRecording();
    // Points into contents.comments, which does not change while this function runs.
    std::vector<const hostrec::CommentRecord*> kept;
    for (size_t i = 0; i < contents.comments.size(); ++i) {
        const hostrec::CommentRecord& comment = contents.comments[i];
        const std::string problem = OutsideRecording(recording, comment);
        if (problem.empty())
            kept.push_back(&comment);
        else
            dropped.push_back("comment " + std::to_string(i + 1) + " ('" +
                              hostrec::Echoed(platform::WideToUtf8(comment.text)) + "') " + problem);
    }
    hostrec::CommentStore& comments = data_->Comments();
    // The comments are sorted out before the batch opens, and the batch ends before the documents
    // are told they are ready.
    comments.BeginBatch();
    for (const hostrec::CommentRecord* comment : kept)
        comments.AddStored(*comment);
    comments.EndBatch();
    SendReady();
    return dropped;
}

// Tests block, then position, then channel, and returns the first problem, worded to follow the
// comment's name in Restore's text. Indexes count from zero: with 2 blocks, a comment in block 2
// gives "lies in block 2, but the recording has 2 blocks".
std::string OutsideRecording(const hostrec::Recording& recording, const hostrec::CommentRecord& comment)
{
    const auto& blocks = recording.blocks;
    const auto plural = [](size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    if (comment.block < 0 || static_cast<size_t>(comment.block) >= blocks.size())
        return "lies in block " + std::to_string(comment.block) + ", but the recording has " +
               plural(blocks.size(), "block");
    const hostrec::Block& block = blocks[static_cast<size_t>(comment.block)];
    const size_t samples = block.SampleCount(0);
    // The test for a negative value comes before the cast, which would turn it into a huge count.
    if (comment.position < 0 || static_cast<size_t>(comment.position) >= samples)
        return "lies at sample " + std::to_string(comment.position) + " of block " + std::to_string(comment.block) +
               ", which has " + plural(samples, "sample");
    // Channel -1 passes, as it belongs to no single channel. It must not reach the cast to size_t,
    // hence the test for >= 0 before it.
    if (comment.channel < -1 || (comment.channel >= 0 && static_cast<size_t>(comment.channel) >= block.channels.size()))
        return "belongs to channel " + std::to_string(comment.channel) + ", but the recording has " +
               plural(block.channels.size(), "channel");
    return {};
}

} // namespace cli
