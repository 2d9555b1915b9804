// The setup tool for tests: the first argument is the release digest to check against, the rest
// is the tool's own command line. The shipped program has no such argument.
#include "path_text.h"
#include "setup_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = bkw::utf8Arguments(argc, argv);
    if (arguments.size() < 2) {
        return 99;
    }
    const std::string digest = arguments[1];
    arguments.erase(arguments.begin() + 1);
    return bkw::setupMain(arguments, digest);
}
