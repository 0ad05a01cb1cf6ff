#include "host/cli/CliError.h"

#include <cstdio>

namespace cli {

void ReportFailure(const char* message)
{
    std::fprintf(stderr, "cardivue: %s\n", message);
}

} // namespace cli
