/*
 * Edits a copy of the analysis settings in a modal dialog and hands it back only after OK. Run
 * sets the document and settings, then Execute leads to SetupWindow, which fills the lists and
 * calls TransferFromSettings to show the values. TransferToSettings goes the other way for CmOk
 * and CanClose, and CanClose then tests the entries and refuses bad ones with a message. Choosing
 * a preset changes the fields on screen but leaves settings_ alone until the next transfer. List
 * positions double as channel, preset and alignment numbers, so the fill order matters.
 */
#include "views/SettingsDialog.h"

#include "analysis/SpeciesPresets.h"
#include "core/String.h"
#include "document/DialogParent.h"
#include "document/ECGDoc.h"
#include "platform/gdi/Objects.h"
#include "platform/win32/Focus.h"
#include "platform/win32/Library.h"
#include "platform/win32/MessageBox.h"

#include <cfloat>
#include <cwchar>
#include <limits>

namespace {

HINSTANCE ModuleInstance() { return platform::ThisModuleHandle(); }

KVT::String ModuleText(UINT id) { return KVT::String(ModuleInstance(), id, false); }

HBITMAP LoadPicture(int id) { return LoadBitmapW(ModuleInstance(), MAKEINTRESOURCEW(id)); }

// The strings of the refusals that have no text of their own in the module's first table.
constexpr UINT NoDataSourceText = 2302;
constexpr UINT NoAveragingTimeText = 2303;

// The QTc combo: the formulas in alphabetical order, each with its id as item data.
struct QTcItem {
    UINT text;
    QTcFormula formula;
};
constexpr QTcItem QTcItems[] = {
    {183, QTcFormula::Bazett},   {189, QTcFormula::Framingham},   {184, QTcFormula::Fridericia},
    {188, QTcFormula::Hodge},    {186, QTcFormula::Matsunaga},     {187, QTcFormula::Mitchell},
    {185, QTcFormula::VanDeWater},
};

// Factor between the stored detection times and the edits: a stored 0.08 shows as 80 and is
// divided back on reading. The averaging time is not scaled.
constexpr double Ms = 1000.0;

// Only the checked state counts, so a greyed box reads as off.
bool IsChecked(const owl::TCheckBox& box) { return box.GetCheck() == owl::TCheckBox::BF_CHECKED; }

void SetCheck(owl::TCheckBox& box, bool on)
{
    box.SetCheck(on ? owl::TCheckBox::BF_CHECKED : owl::TCheckBox::BF_UNCHECKED);
}

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE1(SettingsDialog, KVT::DialogBase)
    EV_BN_CLICKED(SettingsDialog::IdRodent, OnRodentTWave),
    EV_COMMAND(IDOK, CmOk),
    EV_COMMAND(SettingsDialog::IdHelp, CmHelp),
    EV_CBN_SELCHANGE(SettingsDialog::IdPreset, OnPresetChanged),
    EV_BN_CLICKED(SettingsDialog::IdByBeats, OnAveragingMode),
    EV_BN_CLICKED(SettingsDialog::IdByTime, OnAveragingMode),
    EV_BN_CLICKED(SettingsDialog::IdByBlock, OnAveragingMode),
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

SettingsDialog::SettingsDialog(owl::TWindow* parent)
    : DialogBase(parent, ResourceId),
      rodentPicture_(LoadPicture(111)),
      normalPicture_(LoadPicture(107)),
      channel_(new owl::TComboBox(this, IdChannel)),
      wholeChannel_(new owl::TRadioButton(this, IdWholeChannel)),
      selection_(new owl::TRadioButton(this, IdSelection)),
      preset_(new owl::TComboBox(this, IdPreset, 1024)),
      qrsWidth_(new DoubleEdit(this, IdQrsWidth, 0.013, 100000.0)),
      minRR_(new DoubleEdit(this, IdMinRR, 0.0, DBL_MAX)),
      alignment_(new owl::TComboBox(this, IdAlignment)),
      preP_(new DoubleEdit(this, IdPreP, 0.0, 100000.0)),
      maxPR_(new DoubleEdit(this, IdMaxPR, 0.0, 100000.0)),
      maxRT_(new DoubleEdit(this, IdMaxRT, 0.0, 100000.0)),
      picture_(new owl::TStatic(this, IdPicture)),
      rodent_(new owl::TCheckBox(this, IdRodent)),
      stOffset_(new DoubleEdit(this, IdStOffset, -100000.0, 100000.0)),
      byBeats_(new owl::TRadioButton(this, IdByBeats)),
      byTime_(new owl::TRadioButton(this, IdByTime)),
      byBlock_(new owl::TRadioButton(this, IdByBlock)),
      beats_(new IntEdit(this, IdBeats, std::numeric_limits<int32_t>::max())),
      time_(new DoubleEdit(this, IdTime, 0.0, DBL_MAX)),
      qtc_(new owl::TComboBox(this, IdQTc)),
      help_(new KVTControls::TBmpTxtButton(this, KVT::String()))
{
}

SettingsDialog::~SettingsDialog()
{
    // The picture control lets go of its bitmap with its window; the bitmaps are the dialog's.
    DeleteObject(rodentPicture_);
    DeleteObject(normalPicture_);
}

// Changes edited only on IDOK. Transfers made by a refused OK touch the dialog's own copy, so a
// later Cancel still leaves the caller's settings as they were.
bool SettingsDialog::Run(ECGDoc& document, HWND parent, AnalysisSettings& edited)
{
    // Declared before the dialog and so destroyed after it, which keeps the parent window object
    // valid for the dialog's whole life.
    const DialogParent owner(parent);
    SettingsDialog dialog(owner.Get());
    dialog.SetDocument(&document);
    dialog.SetSettings(edited);
    if (dialog.Execute() != IDOK)
        return false;
    edited = dialog.GetSettings();
    return true;
}

void SettingsDialog::SetupWindow()
{
    DialogBase::SetupWindow();
    if (document_ != nullptr) {
        const int32_t channels = document_->ChannelCount();
        for (int32_t channel = 0; channel < channels; ++channel)
            channel_->AddString(document_->ChannelName(channel).c_str());
    }
    // Added in table order because OnPresetChanged passes the combo's index straight to
    // SpeciesPresets::Get.
    for (int32_t index = 0; index < SpeciesPresets::Count; ++index)
        preset_->AddString(SpeciesPresets::Get(index)->name.c_str());
    // The position is cast to Alignment: text 145 stands for value 0 and text 146 for value 1.
    alignment_->AddString(ModuleText(145).c_str());
    alignment_->AddString(ModuleText(146).c_str());
    for (const QTcItem& item : QTcItems) {
        // The index AddString returns ties the formula to its text wherever the combo places the
        // item.
        const int index = qtc_->AddString(ModuleText(item.text).c_str());
        qtc_->SetItemData(index, static_cast<LPARAM>(item.formula));
    }
    // Must follow the filling of the lists, since an index can only be selected once its item
    // exists.
    TransferFromSettings();
    help_->SetBitmapResource(131);
    help_->SetPopupText(ModuleText(203));
}

void SettingsDialog::TransferFromSettings()
{
    const DetectionPreset& preset = settings_.preset;
    channel_->SetSelIndex(settings_.channel);
    SetCheck(*wholeChannel_, settings_.wholeChannel);
    SetCheck(*selection_, !settings_.wholeChannel);
    preset_->SetText(preset.name.c_str());
    alignment_->SetSelIndex(static_cast<int>(preset.alignment));
    // Cleared first, so a formula that matches no item leaves the combo without a selection.
    qtc_->SetSelIndex(-1);
    for (int index = 0; index < qtc_->GetCount(); ++index)
        if (qtc_->GetItemData(index) == static_cast<LPARAM>(settings_.qtcFormula))
            qtc_->SetSelIndex(index);
    qrsWidth_->SetValue(preset.qrsWidth * Ms);
    minRR_->SetValue(preset.minRRInterval * Ms);
    // The stored value includes the pre-P baseline; the edit shows the PR part alone.
    maxPR_->SetValue((preset.maxPRPlusPreP - preset.prePBaseline) * Ms);
    maxRT_->SetValue(preset.maxRT * Ms);
    stOffset_->SetValue(preset.stHeightOffset * Ms);
    preP_->SetValue(preset.prePBaseline * Ms);
    SetCheck(*rodent_, preset.rodentTWave);
    ShowPicture(preset.rodentTWave);
    SetCheck(*byBeats_, settings_.averagingMode == AveragingMode::ByBeats);
    SetCheck(*byTime_, settings_.averagingMode == AveragingMode::ByTime);
    SetCheck(*byBlock_, settings_.averagingMode == AveragingMode::ByBlock);
    beats_->SetText(std::to_wstring(settings_.averagingBeats).c_str());
    time_->SetValue(settings_.averagingTime);
    // Reads the radio buttons to enable the matching edit, so it has to come after they are set.
    OnAveragingMode();
}

void SettingsDialog::TransferToSettings()
{
    DetectionPreset& preset = settings_.preset;
    settings_.channel = channel_->GetSelIndex();
    // Whole channel is the fallback: it also results when neither radio button is checked.
    settings_.wholeChannel = !IsChecked(*selection_);
    // Room for the 1024 characters the combo was created with, plus the terminating null.
    wchar_t name[1025] = {};
    preset_->GetText(name, 1025);
    preset.name = KVT::String(name);
    preset.alignment = static_cast<Alignment>(alignment_->GetSelIndex());
    preset.qrsWidth = qrsWidth_->GetValue() / Ms;
    preset.minRRInterval = minRR_->GetValue() / Ms;
    preset.maxRT = maxRT_->GetValue() / Ms;
    preset.prePBaseline = preP_->GetValue() / Ms;
    preset.stHeightOffset = stOffset_->GetValue() / Ms;
    // Puts back the sum that TransferFromSettings split: a PR of 100 and a pre-P of 20 are stored
    // as 0.1 + 0.02 = 0.12.
    preset.maxPRPlusPreP = maxPR_->GetValue() / Ms + preP_->GetValue() / Ms;
    preset.rodentTWave = IsChecked(*rodent_);
    wchar_t beats[30] = {};
    beats_->GetText(beats, 30);
    // wcstol stops at the first character that is not part of a number, so "12x" gives 12 and an
    // empty field 0. Text too large for a long gives the largest long, and the clamp below keeps
    // the result within 0 to 2147483647, so "-5" becomes 0.
    const long count = std::wcstol(beats, nullptr, 10);
    settings_.averagingBeats = count > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                               : count < 0                                 ? 0
                                                                           : static_cast<int32_t>(count);
    settings_.averagingTime = time_->GetValue();
    // With none of the three buttons checked, the mode keeps its earlier value.
    if (IsChecked(*byBeats_))
        settings_.averagingMode = AveragingMode::ByBeats;
    if (IsChecked(*byTime_))
        settings_.averagingMode = AveragingMode::ByTime;
    if (IsChecked(*byBlock_))
        settings_.averagingMode = AveragingMode::ByBlock;
    settings_.qtcFormula = static_cast<QTcFormula>(qtc_->GetItemData(qtc_->GetSelIndex()));
}

// Transfers first, so the tests see what the controls show now. The document is asked about its
// edits only after the dialog's own checks pass, so a refused entry does not raise that question.
bool SettingsDialog::CanClose()
{
    TransferToSettings();
    const DetectionPreset& preset = settings_.preset;
    // Equal values are refused too: a QRS width of 80 with a maximum RT of 80 does not pass.
    if (preset.qrsWidth >= preset.maxRT) {
        Refuse(125, 123, IdMaxRT);
        return false;
    }
    // Compares with the sum including the pre-P baseline, not with the PR field alone: QRS 80, PR
    // 70 and pre-P 20 pass, because 0.08 is below 0.09.
    if (preset.qrsWidth >= preset.maxPRPlusPreP) {
        Refuse(126, 123, IdMaxPR);
        return false;
    }
    // Averaging by time divides the block into windows of this length.
    if (settings_.averagingMode == AveragingMode::ByTime && !(settings_.averagingTime > 0.0)) {
        // The negated comparison also catches a NaN, which would slip through a test for <= 0.
        Refuse(NoAveragingTimeText, 123, IdTime);
        return false;
    }
    if (!CheckDataSource())
        return false;
    if (document_ != nullptr && !document_->ConfirmDiscardEdits(GetHandle()))
        return false;
    return DialogBase::CanClose();
}

bool SettingsDialog::CheckDataSource()
{
    // A combo without a selection reports -1, which arrives here as the channel.
    if (settings_.channel < 0) {
        Refuse(NoDataSourceText, 158, IdChannel);
        return false;
    }
    if (document_ != nullptr && document_->IsModuleCalculationChannel(settings_.channel)) {
        // Focus id 0 leaves the focus where it is after the message.
        Refuse(174, 158, 0);
        return false;
    }
    return true;
}

void SettingsDialog::Refuse(UINT textId, UINT captionId, int focusId)
{
    // The box is modal, so the focus is moved only after it closes; set earlier, it would be lost
    // to the box.
    MessageBoxW(GetHandle(), ModuleText(textId).c_str(), ModuleText(captionId).c_str(), MB_OK | MB_ICONERROR);
    if (focusId != 0)
        ::SetFocus(GetItemHandle(focusId));
}

void SettingsDialog::ShowPicture(bool rodent) { picture_->SetImage(rodent ? rodentPicture_ : normalPicture_); }

void SettingsDialog::OnRodentTWave() { ShowPicture(IsChecked(*rodent_)); }

// Averaging by block uses neither number, so both edits end up disabled in that mode.
void SettingsDialog::OnAveragingMode()
{
    ::EnableWindow(beats_->GetHandle(), IsChecked(*byBeats_));
    ::EnableWindow(time_->GetHandle(), IsChecked(*byTime_));
}

void SettingsDialog::OnPresetChanged()
{
    // What the controls show now, under the name shown before this choice: the combo's field changes to
    // the chosen item only after this notification.
    DetectionPreset current;
    // Collected into a local preset with the same conversions as TransferToSettings, so that
    // settings_ stays untouched while the user is only browsing presets.
    current.name = KVT::String(preset_->GetText().c_str());
    current.qrsWidth = qrsWidth_->GetValue() / Ms;
    current.minRRInterval = minRR_->GetValue() / Ms;
    current.prePBaseline = preP_->GetValue() / Ms;
    current.maxPRPlusPreP = maxPR_->GetValue() / Ms + current.prePBaseline;
    current.maxRT = maxRT_->GetValue() / Ms;
    current.stHeightOffset = stOffset_->GetValue() / Ms;
    current.rodentTWave = IsChecked(*rodent_);
    current.alignment = static_cast<Alignment>(alignment_->GetSelIndex());
    // Becomes true once the fields match a built-in preset. Such values can be chosen again from
    // the list, so they are replaced without a question.
    bool isPreset = false;
    for (int32_t index = 0; index < SpeciesPresets::Count; ++index)
        isPreset = isPreset || current == *SpeciesPresets::Get(index);

    // Read before any SetText below, which could disturb the combo's selection.
    const DetectionPreset* chosen = SpeciesPresets::Get(preset_->GetSelIndex());
    if (!isPreset && !presetAsked_) {
        // Set whatever the answer, so after one Cancel a later choice replaces the fields without
        // asking again.
        presetAsked_ = true;
        if (MessageBoxW(GetHandle(), ModuleText(196).c_str(), ModuleText(158).c_str(),
                        MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
            // The combo shows its new item once this returns; the timer puts the old name back after that.
            revertName_ = current.name;
            preset_->SetText(revertName_.c_str());
            SetTimer(RevertTimer, RevertDelay);
            // Leaves before any field is written, so the user's own values stay on screen.
            return;
        }
    }
    // No preset belongs to the selected index, so the fields keep their contents.
    if (chosen == nullptr)
        return;
    preset_->SetText(chosen->name.c_str());
    qrsWidth_->SetValue(chosen->qrsWidth * Ms);
    minRR_->SetValue(chosen->minRRInterval * Ms);
    maxPR_->SetValue((chosen->maxPRPlusPreP - chosen->prePBaseline) * Ms);
    maxRT_->SetValue(chosen->maxRT * Ms);
    preP_->SetValue(chosen->prePBaseline * Ms);
    SetCheck(*rodent_, chosen->rodentTWave);
    ShowPicture(chosen->rodentTWave);
    stOffset_->SetValue(chosen->stHeightOffset * Ms);
}

// Second half of a cancelled preset choice: OnPresetChanged stored the name and started the timer,
// and the text is restored here once the combo has finished its own update.
void SettingsDialog::EvTimer(UINT timerId)
{
    if (timerId != RevertTimer)
        return;
    preset_->SetText(revertName_.c_str());
    // A window timer repeats until killed; left running, it would keep overwriting the name the
    // user types or chooses next.
    KillTimer(RevertTimer);
}

void SettingsDialog::CmOk()
{
    // A further transfer in CanClose does no harm, as it merely reads the same controls again.
    TransferToSettings();
    DialogBase::CmOk();
}

void SettingsDialog::CmHelp()
{
    // Help is opened through the document's host application, so without a document or a host the
    // button does nothing.
    if (document_ == nullptr)
        return;
    if (IHostApplication* application = document_->GetHostApplication())
        application->ShowHelp(L"CardivueSettings", L"ECGHelp");
}
