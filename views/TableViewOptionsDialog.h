// The "ECG Table View Options" dialog: which parameter columns the Table View shows, the units of the
// intervals, the significant figures and the summary rows, edited on a copy of the document's options.
#pragma once

#include "analysis/TableViewOptions.h"
#include "controls/BmpTxtButton.h"
#include "controls/DialogBase.h"
#include "controls/NumericEdits.h"
#include "platform/owl/Control.h"

#include <array>

class ECGDoc;

class TableViewOptionsDialog : public KVT::DialogBase {
public:
    enum ControlId : int {
        IdHelp = 9,
        IdSignificantFigures = 1002,
        IdSeconds = 1024,
        IdMilliseconds = 1025,
        IdSummary = 1049,
    };
    static constexpr int ResourceId = 108;

    // A column check box and the flag byte of TableViewOptions it stands for.
    struct ColumnBox {
        int id;
        int32_t flag;
    };
    // In the order of the template.
    static constexpr std::array<ColumnBox, 15> ColumnBoxes = {{{1028, 6},
                                                              {1036, 13},
                                                              {1045, 17},
                                                              {1029, 7},
                                                              {1010, 3},
                                                              {1047, 8},
                                                              {1026, 4},
                                                              {1030, 9},
                                                              {1027, 5},
                                                              {1048, 10},
                                                              {1038, 15},
                                                              {1031, 11},
                                                              {1044, 16},
                                                              {1037, 14},
                                                              {1046, 18}}};

    TableViewOptionsDialog(owl::TWindow* parent, const TableViewOptions& options);

    void SetDocument(ECGDoc* document) { document_ = document; }
    const TableViewOptions& GetOptions() const { return options_; }

    // Runs the dialog on edited with parent as the owner: true for OK, edited then holding the options taken.
    static bool Run(ECGDoc& document, HWND parent, TableViewOptions& edited);

    void SetupWindow() override;
    void TransferFromOptions();
    void TransferToOptions();
    bool CanClose() override;
    void CmOk();
    void CmHelp();

private:
    ECGDoc* document_ = nullptr;
    TableViewOptions options_;
    std::array<owl::TCheckBox*, ColumnBoxes.size()> columns_{};
    owl::TRadioButton* seconds_;
    owl::TRadioButton* milliseconds_;
    IntEdit* figures_;
    owl::TCheckBox* summary_;
    KVTControls::TBmpTxtButton* help_;

    DECLARE_RESPONSE_TABLE(TableViewOptionsDialog);
};
