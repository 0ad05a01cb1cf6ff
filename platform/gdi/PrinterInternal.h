// The PDF printer's device. Private to platform/gdi.
#pragma once

#include "platform/gdi/MetafileInternal.h"

#include <string>
#include <vector>

namespace platform::gdi {

// Records the pages of the job in progress; EndDoc paints them into the print output.
class PdfDevice final : public RecordingDevice {
public:
    explicit PdfDevice(bool information);

    bool StartDoc(const std::wstring& name);
    bool StartPage();
    bool EndPage();
    bool EndDoc();
    bool AbortDoc();

private:
    enum class State { Idle, Job, Page };
    bool information_;
    State state_ = State::Idle;
    std::wstring name_;
    std::vector<std::vector<Record>> pages_;
};

// What a printer DC answers in GetDeviceCaps.
DeviceCaps PrinterCaps();

} // namespace platform::gdi
