/*
 * Builds one environment list on the first call and returns that same list from then on.
 */
#include "launcher_environment.h"

namespace bkw {

EnvironmentList& launcherEnvironment() {
    static EnvironmentList environment = currentEnvironment();
    return environment;
}

} // namespace bkw
