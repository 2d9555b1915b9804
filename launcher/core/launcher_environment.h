#pragma once

#include "environment.h"

namespace bkw {

// The environment the launcher hands to its children: its own as it was at first use, with
// every change that a game start made since. Values an earlier game set stay until a later one
// overwrites or removes them, as they would in an environment changed in place. GUI thread only.
EnvironmentList& launcherEnvironment();

} // namespace bkw
