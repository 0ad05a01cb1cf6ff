// State of the run-time's numeric locale shared by the files of platform/crt.
#pragma once

namespace crt::detail {

// The decimal character of the current numeric locale (full stop in "C").
wchar_t DecimalPoint();

} // namespace crt::detail
