// The setup tool for tests: the first argument is the release digest to check against, the rest
// is the tool's own command line. The shipped program has no such argument.
#include "setup_tool.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        return 99;
    }
    return bkw::setupMain(argc - 1, argv + 1, argv[1]);
}
