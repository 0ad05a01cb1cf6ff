#include "host/calc/StoredSource.h"

#include "host/calc/StreamSource.h"

#include <algorithm>

namespace hostcalc {

std::size_t StoredSource::Read(float* out, std::size_t count)
{
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), samples_->Length() - position_));
    if (n == 0)
        return 0;
    if (!samples_->Read(position_, n, out))
        throw InputReadError(index_, E_FAIL);
    position_ += static_cast<std::int64_t>(n);
    return n;
}

} // namespace hostcalc
