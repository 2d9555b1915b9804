// The ISO 9660 reader on arbitrary images. The input is the image from its volume descriptor
// on; the sixteen system-area sectors before it, which the reader never looks at, are added
// here so that the fuzzer spends no effort on them.
#include "fuzz_input.h"
#include "iso_image.h"
#include "setup_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InputFile file(data, size, std::string(16 * 2048, '\0'));
    bkw::IsoImage image;
    image.openIsoImage(file.path());
    // Listed names are joined to the game folder, so even a failed walk must list only names
    // that stay inside it.
    for (const bkw::DiscEntry& entry : image.entries())
        fuzzing::require(bkw::isSafeEntryName(entry.name), "a listed name leaves the game folder");
    return 0;
}
