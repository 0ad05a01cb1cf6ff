// Printers: the PDF printer of the profile's default entry ("PDF Printer,pdf,FILE:") and its jobs.
//
// A printer DC is an A4 page at 300 dpi (2480 x 3508 pixels, 210 x 297 mm). A job's pages are
// recorded as they are drawn and join the PDF file only at EndDoc, so AbortDoc (or a DC deleted
// mid-job) leaves the file as it was. Every job ended while a print output is open goes, in order, into
// that one file; its title is the first job's document name. Text stays text in the PDF.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <string>

struct _devicemodeW;
using DEVMODEW = _devicemodeW;

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
#define DOCINFO DOCINFOW

constexpr int SP_ERROR = -1;

// A DC of the printer driver "pdf" (case ignored; initData is not read) or of "DISPLAY" (the screen).
// Null with ERROR_INVALID_PARAMETER for another driver.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* initData);
#define CreateDC CreateDCW
// An information DC of the same driver: it answers the device's capabilities and measures text, but
// starts no job.
HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* initData);
#define CreateIC CreateICW

// Job and pages. StartDocW answers a job id > 0; every call answers SP_ERROR (or <= 0) when the DC is
// no printer DC, out of order (a page outside a job, a job inside a job), or, for StartDocW, when no
// print output is open.
int WINAPI StartDocW(HDC hdc, const DOCINFOW* info);
#define StartDoc StartDocW
int WINAPI StartPage(HDC hdc);
int WINAPI EndPage(HDC hdc);
// Adds the job's pages to the print output.
int WINAPI EndDoc(HDC hdc);
// Drops the job and its pages.
int WINAPI AbortDoc(HDC hdc);

namespace platform {

// The host's side: where the PDF printer writes. From now on every job ended goes into the PDF file at
// path (written when the first job ends). False while another output is open.
bool BeginPrintOutput(const std::string& path);
// Closes the file; answers the pages it holds (0 when no job ended: no file is written), -1 when no
// output was open or the file could not be written.
int FinishPrintOutput();

} // namespace platform
