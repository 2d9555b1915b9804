/*
 * Starts the launcher and passes its exit code to the system.
 */
#include "launcher_main.h"

int main() { return bkw::launcherMain(); }
