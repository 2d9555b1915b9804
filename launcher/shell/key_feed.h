#pragma once

#include "window.h"

#include <vector>

namespace bkw {

// Every press and release of a key the GUI navigates with, and every typed character, goes
// through the GUI's input queue, in order, which hands it on one change per key and frame. The
// backend alone shows only a key's state at the end of the poll, where a slow frame's release
// and new press of a held key cancel out unseen, a key pressed and released between two frames
// never shows, and a character typed after Return reaches the GUI before it. Call before
// gui::applyQueuedInput.
void feedKeys(const std::vector<KeyEvent>& events);

} // namespace bkw
