/*
 * Lets the user choose which ECG parameter a computed channel plots and writes the choice into
 * settings owned by the caller. Run builds the dialog on the stack and executes it modally.
 * SetupWindow stores each kind as item data beside its text, and CanClose reads that data back, so
 * a refused OK leaves the settings as they were.
 */
#include "views/ECGChannelCalculationDialog.h"

#include "document/DialogParent.h"
#include "hostframework/HostServices.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

namespace {

// Refused OK: no parameter chosen.
constexpr UINT NoParameterText = 2304;

// The parameter kinds the combo offers, in its order.
constexpr int32_t OfferedKinds[] = {1, 11, 2, 14, 3, 4, 15, 13, 19, 5, 16, 6, 17, 12, 7};

KVT::String ModuleText(UINT id) { return KVT::String(platform::ThisModuleHandle(), id, false); }

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE1(ECGChannelCalculationDialog, KVT::DialogBase)
    EV_COMMAND(ECGChannelCalculationDialog::IdHelp, CmHelp),
END_RESPONSE_TABLE;
// clang-format on

ECGChannelCalculationDialog::ECGChannelCalculationDialog(owl::TWindow* parent, LONG channel, IUnknown* dataDocument,
                                                         ECGChannelCalculation::Settings& settings)
    : DialogBase(parent, ResourceId),
      channel_(channel),
      settings_(settings),
      parameter_(new owl::TComboBox(this, IdParameter)),
      help_(new KVTControls::TBmpTxtButton(this, KVT::String()))
{
    // This reference is the one Attach takes over, so the caller's own count stays untouched.
    if (dataDocument != nullptr)
        dataDocument->AddRef();
    dataDocument_.Attach(dataDocument);
}

bool ECGChannelCalculationDialog::Run(HWND parent, LONG channel, IUnknown* dataDocument,
                                      ECGChannelCalculation::Settings& settings)
{
    const DialogParent owner(parent);
    ECGChannelCalculationDialog dialog(owner.Get(), channel, dataDocument, settings);
    return dialog.Execute() == IDOK;
}

void ECGChannelCalculationDialog::SetupWindow()
{
    DialogBase::SetupWindow();
    for (int32_t kind : OfferedKinds) {
        // The index AddString returns is used, not the loop position, so a kind stays with its
        // text even in a sorted list. If settings_.type is not among the offered kinds, nothing
        // gets selected and OK is refused until the user picks.
        const int index = parameter_->AddString(ECGChannelCalculation::ParameterKindName(kind).c_str());
        parameter_->SetItemData(index, kind);
        if (kind == settings_.type)
            parameter_->SetSelIndex(index);
    }
    help_->SetBitmapResource(131);
    help_->SetPopupText(ModuleText(203));
}

bool ECGChannelCalculationDialog::CanClose()
{
    // Without a choice the channel would plot an unknown parameter.
    const int selected = parameter_->GetSelIndex();
    if (selected < 0) {
        MessageBoxW(GetHandle(), ModuleText(NoParameterText).c_str(), ModuleText(141).c_str(), MB_OK | MB_ICONERROR);
        ::SetFocus(parameter_->GetHandle());
        return false;
    }
    // The kind comes from the item data, not the position: the entry added fourth carries 14, not
    // 3.
    settings_.type = static_cast<int32_t>(parameter_->GetItemData(selected));
    return DialogBase::CanClose();
}

void ECGChannelCalculationDialog::CmHelp()
{
    if (IHostApplication* application = GetHostApplication())
        application->ShowHelp(L"ecg_chanfuncdlg", L"ECGHelp");
}
