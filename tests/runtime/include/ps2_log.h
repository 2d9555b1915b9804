// Entry logging of generated functions; the test runtime only counts entries.
#pragma once

namespace bkw_runtime_detail {
void noteFunctionEntry(const char* name);
}

#define PS_LOG_ENTRY(name) (::bkw_runtime_detail::noteFunctionEntry(name))
