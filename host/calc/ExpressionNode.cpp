/*
 * Writes a source position as line and column for messages.
 */
#include "host/calc/ExpressionNode.h"

namespace hostcalc {

std::string FormatPosition(const SourcePosition& position)
{
    return std::to_string(position.line) + ":" + std::to_string(position.column);
}

} // namespace hostcalc
