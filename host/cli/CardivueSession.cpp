#include "host/cli/CardivueSession.h"

#include "host/app/HostStartup.h"
#include "host/cli/CliError.h"
#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassObjects.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Library.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"

#include <cstdio>
#include <iomanip>
#include <sstream>
#include <utility>

namespace cli {

namespace {

// The module's registration export.
using DllRegisterClassObjectsProc = HRESULT(WINAPI*)();

std::string Hex(HRESULT hr)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(8) << std::setfill('0') << static_cast<uint32_t>(hr);
    return text.str();
}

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
    platform::PumpMessages();
    // The host document detaches and releases its documents.
    host_.reset();
    platform::PumpMessages();
    // The host releases what the module registered while the module is still loaded.
    StopHost();
    // Then the module goes with the host it registered with: the service pointers and ids it keeps for
    // its life belong to this host, and a later session loads it afresh.
    if (module_ != nullptr)
        FreeLibrary(std::exchange(module_, nullptr));
    platform::SetMessageBoxResponder(std::move(previousResponder_));
}

void CardivueSession::Pump()
{
    if (!platform::PumpMessages())
        throw CliError("the module's messages do not stop: " + platform::WideToUtf8(platform::PumpDiagnostic()));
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
    Pump();
}

hostrec::DataDocument& CardivueSession::OpenRecording(std::shared_ptr<hostrec::Recording> recording)
{
    // A recording opened after another replaces it: the documents of the first go before the new ones come.
    document_ = nullptr;
    host_.reset();
    ledgerix_ = KVT::COMPtr<LedgerixSheet>();
    Pump();
    KVT::COMPtr<hostrec::DataDocument> data = hostrec::DataDocument::Create(std::move(recording));
    host_ = std::make_unique<HostDocument>(*data);
    // One Ledgerix per data document, reached as its child document of host class 11.
    ledgerix_ = KVT::COMPtr<LedgerixSheet>(new LedgerixSheet);
    data->SetChildDocument(HostDocument::HostClassId(11), static_cast<ILedgerix*>(ledgerix_.Get()));
    // The recording's selection control, through which the module moves the host's cursor (host class 2).
    data->SetChildDocument(HostDocument::HostClassId(2), data->SelectionControl());
    Pump();
    return *data;
}

LedgerixSheet& CardivueSession::Ledgerix() const
{
    if (!ledgerix_)
        throw CliError("no recording is open");
    return *ledgerix_;
}

void CardivueSession::OpenEcgDocument()
{
    if (!host_)
        throw CliError("no recording is open");
    document_ = host_->CreateDocument(kEcgDocumentClass);
    // The document's title in the host is the recording's name.
    if (auto setTitle = reinterpret_cast<HfwSetDocumentTitleProc>(
            GetProcAddress(HostFrameworkModule(), HfwSetDocumentTitleName)))
        setTitle(document_, Data().GetRecording()->name.c_str());
    host_->SendReady();
    Pump();
}

HostId CardivueSession::DocumentCommandId(USHORT n) const { return HostDocument::CommandId(kEcgDocumentClass, n); }

void CardivueSession::RunMenuCommand(const std::wstring& path)
{
    if (document_ == nullptr)
        throw CliError("no ECG document to run " + platform::WideToUtf8(path) + " on");
    host_->RunMenuCommand(document_, path);
    Pump();
}

MenuItemState CardivueSession::MenuCommandState(const std::wstring& path)
{
    if (document_ == nullptr)
        throw CliError("no ECG document to ask " + platform::WideToUtf8(path) + " of");
    return host_->MenuCommandState(document_, path);
}

void CardivueSession::RunCommand(HostId commandId, const std::string& label)
{
    if (document_ == nullptr)
        throw CliError("no ECG document to run '" + label + "' on");
    host_->RunCommand(document_, commandId, label);
    Pump();
}

HostDocument& CardivueSession::Host() const
{
    if (!host_)
        throw CliError("no recording is open");
    return *host_;
}

hostrec::DataDocument& CardivueSession::Data() const { return Host().Data(); }

} // namespace cli
