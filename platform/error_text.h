#pragma once

// Error numbers of the operating system turned into text for messages.

#include <string>
#include <system_error>

namespace bkw {

// The calling thread's last error number. Read it right after the failing call: almost any
// later call may change it.
int lastErrorNumber();

// The system's text for an error number with the number itself, "text (error N)", or
// "error N" alone when the system has no text for it. Trailing line ends and full stops of the
// system's text are dropped so that the result can be placed inside a sentence.
std::string systemErrorText(int errorNumber);

// The text of an error that the standard library reports (a file-system call): the system's
// text where the library passes the system's own error on, else the library's.
std::string errorCodeText(const std::error_code& error);

} // namespace bkw
