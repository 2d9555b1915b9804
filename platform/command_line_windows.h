#pragma once

// What CreateProcessW takes instead of an argument list and an environment list.

#include "environment.h"

#include <string>
#include <vector>

namespace bkw::windows {

// The command line that the C runtime and CommandLineToArgvW split back into exactly `program`
// and `arguments`. Every argument is quoted, so an empty one survives; backslashes are doubled
// only where they stand before a quote, which is the only place where the reader takes them
// for escapes. The program is quoted as it stands: the reader takes the first argument up to
// the next quote, with no escapes, and a Windows path holds no quote.
std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

// One argument in the reader's quoting.
std::wstring quotedArgument(const std::wstring& argument);

// The environment block of `list`: UTF-16 entries, each ended by a zero, sorted by name without
// regard to letter case as the system expects, and a final zero.
std::wstring environmentBlock(const EnvironmentList& list);

} // namespace bkw::windows
