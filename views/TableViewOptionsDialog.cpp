/*
 * Edits a copy of the table view options in a modal dialog and hands the result back only when the
 * dialog ends with OK. Run builds the dialog around the copy, SetupWindow fills the controls from
 * it, and both CanClose and CmOk read the controls back into it. The caller's options are written
 * only after Execute returns IDOK, so a cancelled dialog leaves them as they were.
 */
#include "views/TableViewOptionsDialog.h"

#include "document/DialogParent.h"
#include "document/ECGDoc.h"
#include "platform/win32/Library.h"

#include <cwchar>

namespace {

bool IsChecked(const owl::TCheckBox& box) { return box.GetCheck() == owl::TCheckBox::BF_CHECKED; }

void SetCheck(owl::TCheckBox& box, bool on)
{
    box.SetCheck(on ? owl::TCheckBox::BF_CHECKED : owl::TCheckBox::BF_UNCHECKED);
}

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE1(TableViewOptionsDialog, KVT::DialogBase)
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(TableViewOptionsDialog::IdHelp, CmHelp),
END_RESPONSE_TABLE;
// clang-format on

TableViewOptionsDialog::TableViewOptionsDialog(owl::TWindow* parent, const TableViewOptions& options)
    : DialogBase(parent, ResourceId),
      options_(options),
      seconds_(new owl::TRadioButton(this, IdSeconds)),
      milliseconds_(new owl::TRadioButton(this, IdMilliseconds)),
      figures_(new IntEdit(this, IdSignificantFigures, TableViewOptions::MaxSignificantFigures)),
      summary_(new owl::TCheckBox(this, IdSummary)),
      help_(new KVTControls::TBmpTxtButton(this, KVT::String()))
{
    // columns_[i] belongs to ColumnBoxes[i]; both transfer functions rely on this shared index.
    for (size_t i = 0; i < ColumnBoxes.size(); ++i)
        columns_[i] = new owl::TCheckBox(this, ColumnBoxes[i].id);
}

bool TableViewOptionsDialog::Run(ECGDoc& document, HWND parent, TableViewOptions& edited)
{
    const DialogParent owner(parent);
    TableViewOptionsDialog dialog(owner.Get(), edited);
    dialog.SetDocument(&document);
    if (dialog.Execute() != IDOK)
        return false;
    edited = dialog.GetOptions();
    return true;
}

void TableViewOptionsDialog::SetupWindow()
{
    // The base call comes first because the transfer needs the child controls to have their
    // windows.
    DialogBase::SetupWindow();
    TransferFromOptions();
    help_->SetBitmapResource(131);
    help_->SetPopupText(KVT::String(platform::ThisModuleHandle(), 203, false));
}

void TableViewOptionsDialog::TransferFromOptions()
{
    // ColumnBoxes maps template order to flags: box 0 has id 1028 and shows columnVisible[6], box
    // 1 has id 1036 and shows columnVisible[13].
    for (size_t i = 0; i < ColumnBoxes.size(); ++i)
        SetCheck(*columns_[i], options_.columnVisible[static_cast<size_t>(ColumnBoxes[i].flag)]);
    // A value other than 0 or 1 leaves both radio buttons unchecked.
    SetCheck(*milliseconds_, options_.intervalUnits == 1);
    SetCheck(*seconds_, options_.intervalUnits == 0);
    figures_->SetText(std::to_wstring(options_.significantFigures).c_str());
    SetCheck(*summary_, options_.showSummary);
}

void TableViewOptionsDialog::TransferToOptions()
{
    for (size_t i = 0; i < ColumnBoxes.size(); ++i)
        options_.columnVisible[static_cast<size_t>(ColumnBoxes[i].flag)] = IsChecked(*columns_[i]);
    // With neither button checked, intervalUnits keeps its former value.
    if (IsChecked(*milliseconds_))
        options_.intervalUnits = 1;
    if (IsChecked(*seconds_))
        options_.intervalUnits = 0;
    wchar_t figures[30] = {};
    figures_->GetText(figures, 30);
    // wcstol gives 0 for text that has no leading number.
    options_.significantFigures = static_cast<int32_t>(std::wcstol(figures, nullptr, 10));
    options_.showSummary = IsChecked(*summary_);
}

bool TableViewOptionsDialog::CanClose()
{
    TransferToOptions();
    return DialogBase::CanClose();
}

void TableViewOptionsDialog::CmOk()
{
    TransferToOptions();
    DialogBase::CmOk();
}

void TableViewOptionsDialog::CmHelp()
{
    if (document_ == nullptr)
        return;
    if (IHostApplication* application = document_->GetHostApplication())
        application->ShowHelp(L"ECG_TableViewOptDlg", L"ECGHelp");
}
