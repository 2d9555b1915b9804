// Prints where the running program lies, for tests that move the program around.
#include "module_path.h"
#include "path_text.h"

#include <cstdio>

int main() {
    std::fputs(bkw::pathToUtf8(bkw::runningProgramPath()).c_str(), stdout);
    return 0;
}
