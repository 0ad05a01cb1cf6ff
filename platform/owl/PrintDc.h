// The toolkit's printer DCs: a printer's DC (TPrintDC) and a preview DC (TPrintPreviewDC) that draws a
// printer page onto another DC, answering the printer's capabilities so that page drawing lays out as
// it would on paper.
#pragma once

#include "platform/gdi/Printer.h"
#include "platform/owl/Dc.h"

namespace owl {

class TPrintDC : public TDC {
public:
    // A new DC of the printer driver and device (CreateDCW); throws TXGdi when it cannot be made.
    TPrintDC(const wchar_t* driver, const wchar_t* device, const wchar_t* output, const DEVMODEW* initData);
    // Over a printer (or information) DC the caller made; deleted with this object only when autoDelete.
    TPrintDC(HDC dc, bool autoDelete);
    ~TPrintDC() override;

private:
    bool ShouldDelete;
};

// Draws on screen's DC (a window, bitmap or memory DC; its handle is kept, not the TDC object) with
// the printer's whole page mapped onto its area isotropically, from its top-left corner: the page
// keeps its proportions and fills the area's width or height. The area is the selected bitmap of a
// memory DC, else the device. The mapping is set once, at construction, and stays with the drawing DC.
// Device capabilities are the printer's; printer must outlive this object.
class TPrintPreviewDC : public TDC {
public:
    TPrintPreviewDC(const TDC& screen, const TPrintDC& printer);
    ~TPrintPreviewDC() override;

    int GetDeviceCaps(int index) const override { return Printer.GetDeviceCaps(index); }

private:
    const TPrintDC& Printer;
};

} // namespace owl
