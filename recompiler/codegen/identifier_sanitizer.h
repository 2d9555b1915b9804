#pragma once

// Guest names may hold any bytes; before one becomes a C++ function or file name it is turned
// into an identifier that is neither malformed nor a reserved word.

#include <string>
#include <string_view>

namespace quomp {

// Every byte that is not an ASCII letter, digit or '_' becomes '_'; a leading digit gets a '_'
// in front.
std::string sanitizeIdentifier(std::string_view name);

// One of the 92 C++ keywords and alternative tokens.
bool isCppReservedWord(std::string_view word);

} // namespace quomp
