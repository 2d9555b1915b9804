#include "path_text.h"
#include "setup_tool.h"

// The SHA-1 of the supported release's executable, supplied with the build.
#ifndef BKW_EXPECTED_SHA1
#error "BKW_EXPECTED_SHA1 must be defined by the build"
#endif

int main(int argc, char** argv) {
    return bkw::setupMain(bkw::utf8Arguments(argc, argv), BKW_EXPECTED_SHA1);
}
