#pragma once

// Handing a file, a folder or a web address to the desktop, which opens it with the program the
// user chose for it, and starting a program through the desktop's shell.

#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

// Returns at once; the opening program runs on its own (xdg-open on Linux, whose own output is
// discarded, and never left as a zombie; the shell's "open" verb on Windows). Nothing is
// reported: when the desktop cannot open the target, nothing happens.
void openWithDesktop(const std::string& target);

// Starts `program` on its own, not waiting for it. On Windows the shell starts it (so that a
// setup that asks for elevation can be started), with the UTF-8 `arguments` joined by single
// spaces as its parameters, unquoted; elsewhere it is started from the argument list. On failure
// `error` holds the system's text of why.
bool startWithDesktop(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::string& error);

} // namespace bkw
