/*
 * Saves the settings, detaches a running game and stops the online thread, in that order.
 */
#include "launcher_exit.h"

#include "child_process.h"
#include "online_games.h"
#include "pending_operations.h"

namespace bkw {

void endLauncherRun(LauncherApp& app)
{
    saveSettings(app);
    if (app.runner) {
        detachChild(app.runner);
        app.runner = nullptr;
    }
    stopOnlineThread();
}

} // namespace bkw
