// The fuzz targets' check: a broken property aborts, which libFuzzer reports with the input.
#pragma once

#include <cstdlib>

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}
