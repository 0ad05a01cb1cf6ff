#include "host/cli/CardivueSession.h"

#include "host/app/HostStartup.h"
#include "host/cli/CliError.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

namespace cli {

namespace {

// The module's registration export.
using DllRegisterClassObjectsProc = HRESULT(WINAPI*)();

// The document's GUID, whose registry id is the high half of its command ids.
constexpr GUID kEcgDocumentGuid = "{A211E67D-81FD-44F7-8E7D-D0FBBFF972E2}"_guid;

std::string Hex(HRESULT hr)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(hr);
    return text.str();
}

template <class I>
KVT::COMPtr<I> FrameworkObject(REFIID iid, const char* what)
{
    void* out = nullptr;
    const HRESULT hr = CoGetClassObject(CLSID_HFWFrameWork, CLSCTX_ALL, nullptr, iid, &out);
    if (FAILED(hr) || out == nullptr)
        throw CliError(std::string("the host framework has no ") + what + " (" + Hex(hr) + ")");
    KVT::COMPtr<I> object;
    object.Attach(static_cast<I*>(out));
    return object;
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
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetText(KVT::IKVTString*) override { return S_OK; }
    STDMETHODIMP Enable(VARIANT_BOOL enable) override
    {
        enabled = enable != VARIANT_FALSE;
        return S_OK;
    }
    STDMETHODIMP SetCheck(LONG, LONG) override { return S_OK; }

    bool enabled = true;
};

} // namespace

std::filesystem::path ProgramFolder()
{
    wchar_t path[4096];
    const DWORD n = GetModuleFileNameW(nullptr, path, 4096);
    if (n == 0 || n >= 4096)
        throw CliError("cannot find the program's own folder");
    return std::filesystem::path(platform::WideToUtf8(std::wstring(path, n))).parent_path();
}

CardivueSession::CardivueSession()
{
    const HRESULT hr = StartHost();
    if (FAILED(hr))
        throw CliError("the host framework could not be started (" + Hex(hr) + ")");
    previousResponder_ = platform::SetMessageBoxResponder([](const platform::MessageBoxRequest& request) {
        std::fprintf(stderr, "[%s] %s\n", platform::WideToUtf8(request.caption).c_str(),
                     platform::WideToUtf8(request.text).c_str());
        return platform::DefaultMessageBoxAnswer(request.flags);
    });
}

CardivueSession::~CardivueSession()
{
    if (document_ != nullptr) {
        document_->Detach();
        document_->Release();
    }
    data_ = nullptr;
    // The host releases what the module registered while the module is still loaded.
    StopHost();
    platform::SetMessageBoxResponder(std::move(previousResponder_));
}

void CardivueSession::LoadModule(const std::filesystem::path& modulePath)
{
    const std::wstring path = platform::Utf8ToWide(modulePath.string());
    module_ = LoadLibraryW(path.c_str());
    if (module_ == nullptr)
        throw CliError("cannot load the module " + modulePath.string() + ": " + platform::GetLastLoadErrorText());
    auto registerClassObjects =
        reinterpret_cast<DllRegisterClassObjectsProc>(GetProcAddress(module_, "DllRegisterClassObjects"));
    if (registerClassObjects == nullptr)
        throw CliError("the module " + modulePath.string() + " has no DllRegisterClassObjects");
    const HRESULT hr = registerClassObjects();
    if (FAILED(hr))
        throw CliError("the module " + modulePath.string() + " refused to register (" + Hex(hr) + ")");
}

hostrec::DataDocument& CardivueSession::OpenRecording(std::shared_ptr<hostrec::Recording> recording)
{
    data_ = hostrec::DataDocument::Create(std::move(recording));
    return *data_;
}

void CardivueSession::OpenEcgDocument()
{
    auto registry = FrameworkObject<IClassRegistry>(IID_IClassRegistry, "class registry");
    void* out = nullptr;
    const HostId classId = HostId{DocumentRegistryId()} << 16;
    HRESULT hr = registry->GetObject(classId, IID_ICustomDocClass, &out);
    if (FAILED(hr) || out == nullptr)
        throw CliError("the module registered no ECG document class (" + Hex(hr) + ")");
    KVT::COMPtr<ICustomDocClass> documentClass;
    documentClass.Attach(static_cast<ICustomDocClass*>(out));

    IUnknown* hostObject = static_cast<IPlexaDataDocument*>(data_.Get());
    hr = documentClass->CreateInstance(0, hostObject, 0, &document_, 0);
    if (FAILED(hr) || document_ == nullptr)
        throw CliError("the ECG document could not be created (" + Hex(hr) + ")");
    // The host asks the class for the document's commands before it shows the document's menu.
    hr = documentClass->RegisterObjectCommands(document_, documentClass.Get());
    if (FAILED(hr))
        throw CliError("the ECG document class gave no commands (" + Hex(hr) + ")");

    out = nullptr;
    hr = document_->QueryInterface(IID_IObserver, &out);
    if (FAILED(hr) || out == nullptr)
        throw CliError("the ECG document does not observe its data document (" + Hex(hr) + ")");
    KVT::COMPtr<IObserver> observer;
    observer.Attach(static_cast<IObserver*>(out));
    observer->Subscribe(static_cast<ISubject*>(data_.Get()));

    const hostrec::RaiseResult ready = data_->RaiseDocumentReady();
    if (FAILED(ready.hr))
        throw CliError("the ECG document refused the opened recording: " + platform::WideToUtf8(ready.refusal));
}

void CardivueSession::SelectChannel(int channel)
{
    const size_t channels = data_->GetRecording()->ChannelCount();
    if (channel < 0 || static_cast<size_t>(channel) >= channels)
        throw CliError("channel " + std::to_string(channel) + " does not exist: the recording has " +
                       std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + " (0 to " +
                       std::to_string(channels == 0 ? 0 : channels - 1) + ")");
    // The document analyses channel 0 until it offers the host a way to choose another.
    if (channel != 0)
        throw CliError("channel " + std::to_string(channel) +
                       " cannot be chosen yet: the ECG document offers no way to set its analysed channel");
}

HostId CardivueSession::DocumentCommandId(USHORT n) const
{
    return (HostId{DocumentRegistryId()} << 16) | n;
}

namespace {

// The framework's export name, as a function of the given type; CliError when the library lacks it.
template <class Proc>
Proc FrameworkExport(const char* name)
{
    auto proc = reinterpret_cast<Proc>(GetProcAddress(HostFrameworkModule(), name));
    if (proc == nullptr)
        throw CliError(std::string("the host framework has no ") + name);
    return proc;
}

// Takes over a BSTR answer as UTF-8 text (empty for null).
std::string TakeText(BSTR text)
{
    std::string utf8 = text != nullptr ? platform::WideToUtf8(text) : std::string();
    SysFreeString(text);
    return utf8;
}

} // namespace

void CardivueSession::RunMenuCommand(const std::wstring& path)
{
    if (document_ == nullptr)
        throw CliError("no ECG document to run " + platform::WideToUtf8(path) + " on");
    auto run = FrameworkExport<HfwRunMenuCommandProc>(HfwRunMenuCommandName);
    BSTR state = nullptr;
    BSTR problem = nullptr;
    const HRESULT hr = run(path.c_str(), document_, &state, &problem);
    TakeText(state);
    const std::string why = TakeText(problem);
    if (hr == E_ACCESSDENIED)
        throw CommandDisabledError("'" + platform::WideToUtf8(path) + "' is disabled");
    if (FAILED(hr))
        throw CliError("'" + platform::WideToUtf8(path) + "' failed (" + Hex(hr) + ")" +
                       (why.empty() ? "" : ": " + why));
}

void CardivueSession::RunCommand(HostId commandId, const std::string& label)
{
    if (document_ == nullptr)
        throw CliError("no ECG document to run '" + label + "' on");
    void* out = nullptr;
    HRESULT hr = document_->QueryInterface(IID_IHFWCommandHandler, &out);
    if (FAILED(hr) || out == nullptr)
        throw CliError("the ECG document takes no commands (" + Hex(hr) + ")");
    KVT::COMPtr<IHFWCommandHandler> handler;
    handler.Attach(static_cast<IHFWCommandHandler*>(out));

    CommandState state;
    hr = handler->Update(commandId, &state);
    if (FAILED(hr))
        throw CliError("the state of '" + label + "' could not be read (" + Hex(hr) + ")");
    if (!state.enabled)
        throw CommandDisabledError("'" + label + "' is disabled");
    hr = handler->Execute(commandId);
    if (hr == S_FALSE)
        throw CliError("the ECG document has no command '" + label + "'");
    if (FAILED(hr))
        throw CliError("'" + label + "' failed (" + Hex(hr) + ")");
}

hostrec::DataDocument& CardivueSession::Data() const
{
    if (data_.Get() == nullptr)
        throw CliError("no recording is open");
    return *data_;
}

USHORT CardivueSession::DocumentRegistryId() const
{
    auto ids = FrameworkObject<IIdRegistry>(IID_IIdRegistry, "id registry");
    USHORT id = 0;
    const HRESULT hr = ids->GetGuidId(kEcgDocumentGuid, &id);
    if (FAILED(hr))
        throw CliError("the id registry gives the ECG document no id (" + Hex(hr) + ")");
    return id;
}

} // namespace cli
