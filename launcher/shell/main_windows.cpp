#include "launcher_main.h"

#include <windows.h>

// The launcher takes no command line.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return bkw::launcherMain(); }
