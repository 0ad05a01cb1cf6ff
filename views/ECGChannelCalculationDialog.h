// The settings dialog of the module's channel calculation: which ECG parameter the computed channel plots.
#pragma once

#include "controls/BmpTxtButton.h"
#include "controls/DialogBase.h"
#include "core/COMPtr.h"
#include "document/ECGChannelCalculation.h"
#include "platform/owl/Control.h"

class ECGChannelCalculationDialog : public KVT::DialogBase {
public:
    enum ControlId : int {
        IdHelp = 9,
        IdParameter = 1001,
    };
    static constexpr int ResourceId = 106;

    // Edits settings (kept by the caller) for channel of the data document dataDocument (a reference is
    // kept while the dialog lives).
    ECGChannelCalculationDialog(owl::TWindow* parent, LONG channel, IUnknown* dataDocument,
                                ECGChannelCalculation::Settings& settings);

    // Runs the dialog modally over settings with parent as the owner: true for OK.
    static bool Run(HWND parent, LONG channel, IUnknown* dataDocument, ECGChannelCalculation::Settings& settings);

    void SetupWindow() override;
    // The selected item's kind becomes the working type; refused without a selection.
    bool CanClose() override;
    void CmHelp();

private:
    [[maybe_unused]] LONG channel_; // the channel the settings are for
    KVT::COMPtr<IUnknown> dataDocument_;
    ECGChannelCalculation::Settings& settings_;
    owl::TComboBox* parameter_;
    KVTControls::TBmpTxtButton* help_;

    DECLARE_RESPONSE_TABLE(ECGChannelCalculationDialog);
};
