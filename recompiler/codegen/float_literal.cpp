#include "float_literal.h"

#include <fmt/format.h>

#include <cmath>

namespace quomp {

std::string formatFloatLiteral(float value) {
    if (!std::isfinite(value)) return !(value >= 0.0f) ? "-INFINITY" : "INFINITY";
    std::string text = fmt::format("{:.9g}", value);
    // Without a point or an exponent "16f" would not be a floating literal at all.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    return text + "f";
}

} // namespace quomp
