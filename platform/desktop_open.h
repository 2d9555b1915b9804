#pragma once

// Handing a file, a folder or a web address to the desktop, which opens it with the program the
// user chose for it.

#include <string>

namespace bkw {

// Returns at once; the opening program runs on its own (with the desktop's xdg-open here,
// whose own output is discarded) and is never left as a zombie. Nothing is reported: when the
// desktop cannot open the target, nothing happens.
void openWithDesktop(const std::string& target);

} // namespace bkw
