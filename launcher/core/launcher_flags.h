#pragma once

// Launcher-wide requests of the GUI thread, beside the LauncherApp record: set by pages, the
// update banner and the update install, acted on by the frame loop and the main screen.

namespace bkw {

// Open the update dialog on the next drawing of the main screen.
inline bool updateDialogRequested = false;
// End the frame loop (the downloaded setup has been started).
inline bool quitRequested = false;

} // namespace bkw
