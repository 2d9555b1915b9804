#pragma once

#include <string>

namespace quomp {

// The C++ float literal that reproduces `value` when generated code is compiled: nine
// significant digits, always with a fraction or exponent and the 'f' suffix. Values that are not
// finite become the INFINITY constant (negative for values below zero and for NaN).
std::string formatFloatLiteral(float value);

} // namespace quomp
