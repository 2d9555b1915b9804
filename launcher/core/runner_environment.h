#pragma once

// The settings as the runner reads them: TAVX_* environment variables.

#include "environment.h"
#include "launcher_settings.h"

#include <string>
#include <vector>

namespace bkw {

// One change to the runner's environment: set `name` to `value`, or remove it.
struct EnvVar {
    std::string name;
    std::string value;
    bool unset = false;
};

void setEnvVar(std::vector<EnvVar>& list, std::string name, std::string value);
void unsetEnvVar(std::vector<EnvVar>& list, std::string name);

// The changes in the order they are applied. Co-op variables that co-op off leaves out (the
// name and the delay) are neither set nor removed, so an earlier game's values stay.
std::vector<EnvVar> buildRunnerEnvironment(const LauncherSettings& settings, bool gamescope);

// Applies the changes in order to an environment list: a set replaces the entry of that name in
// place or appends one, a removal drops every entry of it.
void applyEnvVars(EnvironmentList& environment, const std::vector<EnvVar>& changes);

} // namespace bkw
