// The code scan on arbitrary sections: whatever the words, it ends, reads only inside sections
// and names only starts that lie in code.
#include "code_scan.h"
#include "fuzz_input.h"
#include "scan_bundle.h"

#include <fmt/format.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzzing::require;
    const fuzzing::ScanBundle bundle = fuzzing::readScanBundle(data, size);
    const std::vector<quomp::Function> found = quomp::scanCodeForFunctions(bundle.sections, bundle.entryPoint);
    for (size_t i = 0; i < found.size(); ++i) {
        const quomp::Function& f = found[i];
        require(i == 0 || found[i - 1].start < f.start, "starts are not unique and ascending");
        require(f.name == fmt::format("sub_{:08X}", f.start), "a start is misnamed");
        bool inCode = false;
        for (const quomp::Section& s : bundle.sections)
            inCode = inCode || (s.isCode && s.address <= f.start && uint64_t{f.start} < uint64_t{s.address} + s.size);
        require(inCode, "a start lies outside every code section");
    }
    return 0;
}
