// The "ECG Settings" dialog: edits a working copy of a document's analysis settings (data source and
// range, detection preset and values, averaging, QTc formula) and checks it before it closes. Times are
// shown in milliseconds and stored in seconds; the averaging time is shown in seconds.
#pragma once

#include "analysis/AnalysisSettings.h"
#include "core/String.h"
#include "controls/BmpTxtButton.h"
#include "controls/DialogBase.h"
#include "controls/NumericEdits.h"
#include "platform/owl/Control.h"

#include <memory>

class ECGDoc;

class SettingsDialog : public KVT::DialogBase {
public:
    // The control ids of the dialog's template.
    enum ControlId : int {
        IdHelp = 9,
        IdChannel = 1001,
        IdQrsWidth = 1002,
        IdMinRR = 1003,
        IdPreP = 1004,
        IdMaxPR = 1005,
        IdMaxRT = 1007,
        IdPreset = 1008,
        IdRodent = 1010,
        IdBeats = 1023,
        IdWholeChannel = 1024,
        IdSelection = 1025,
        IdAlignment = 1033,
        IdPicture = 1035,
        IdStOffset = 1039,
        IdByBeats = 1040,
        IdByTime = 1041,
        IdByBlock = 1042,
        IdTime = 1043,
        IdQTc = 1046,
    };
    static constexpr int ResourceId = 101;
    // The preset question's revert timer.
    static constexpr UINT RevertTimer = 101;
    static constexpr UINT RevertDelay = 100;

    explicit SettingsDialog(owl::TWindow* parent);
    ~SettingsDialog() override;

    // Set by the caller before the dialog runs.
    void SetDocument(ECGDoc* document) { document_ = document; }
    void SetSettings(const AnalysisSettings& settings) { settings_ = settings; }
    // The working copy: what OK took from the controls.
    const AnalysisSettings& GetSettings() const { return settings_; }

    // Runs the dialog on edited with parent as the owner: true for OK, edited then holding the values taken.
    static bool Run(ECGDoc& document, HWND parent, AnalysisSettings& edited);

    void SetupWindow() override;
    // Settings to controls, controls to settings.
    void TransferFromSettings();
    void TransferToSettings();
    bool CanClose() override;

    void OnRodentTWave();
    void OnAveragingMode();
    void OnPresetChanged();
    void EvTimer(UINT timerId);
    void CmOk();
    void CmHelp();

private:
    // The chosen channel must not be one computed by the module's own channel calculation.
    bool CheckDataSource();
    // Tells the user of a refusal and moves the focus to the control of id (none for 0).
    void Refuse(UINT textId, UINT captionId, int focusId);
    void ShowPicture(bool rodent);

    ECGDoc* document_ = nullptr;
    AnalysisSettings settings_;
    bool presetAsked_ = false;
    KVT::String revertName_; // the name the revert timer puts back
    HBITMAP rodentPicture_ = nullptr; // bitmap 111
    HBITMAP normalPicture_ = nullptr; // bitmap 107

    owl::TComboBox* channel_;
    owl::TRadioButton* wholeChannel_;
    owl::TRadioButton* selection_;
    owl::TComboBox* preset_;
    DoubleEdit* qrsWidth_;
    DoubleEdit* minRR_;
    owl::TComboBox* alignment_;
    DoubleEdit* preP_;
    DoubleEdit* maxPR_;
    DoubleEdit* maxRT_;
    owl::TStatic* picture_;
    owl::TCheckBox* rodent_;
    DoubleEdit* stOffset_;
    owl::TRadioButton* byBeats_;
    owl::TRadioButton* byTime_;
    owl::TRadioButton* byBlock_;
    IntEdit* beats_;
    DoubleEdit* time_;
    owl::TComboBox* qtc_;
    KVTControls::TBmpTxtButton* help_;

    DECLARE_RESPONSE_TABLE(SettingsDialog);
};
