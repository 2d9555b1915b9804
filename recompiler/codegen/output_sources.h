#pragma once

// The sources step of the output phase: one combined file or one file per emitted function,
// generated on the calling thread or by a pool of workers. The combined file is written by the
// calling thread, in order; a function's own file by the thread that made its text.

#include "frontend/function.h"
#include "frontend/instruction.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace quomp {

class CodeGenerator;
class Diagnostics;

// What a function's text is made from. Nothing here changes while the sources are written.
struct SourceContext {
    const std::map<uint32_t, std::string>& generatedStubs;
    const std::unordered_map<uint32_t, std::vector<Instruction>>& decodedFunctions;
    Diagnostics& diagnostics;
};

// The text of one emitted function; withPrologue adds the include block of its own file.
// A failure records the "codegen" Error "Error generating code: ..." and is passed on.
std::string emitFunctionSource(const SourceContext& context, CodeGenerator& generator, const Function& function,
                               bool withPrologue);

// How far the pool's memory bound was used: the most texts handed out at one time and not yet
// done with (queued, being generated or written, or finished and waiting for the writer).
struct OutputPoolStats {
    uint64_t peakHeld = 0;
    uint64_t limit = 0;
};

// Writes the combined file at path. workers <= 1 generates on the calling thread with generator
// itself; more start that many workers, each with its own copy of generator.
void writeCombinedSources(const SourceContext& context, CodeGenerator& generator,
                          const std::vector<const Function*>& emitted, unsigned workers,
                          const std::filesystem::path& path, OutputPoolStats* stats = nullptr);

// Writes emitted[i] to paths[i]. When two functions share a path the later one in list order
// ends up in the file, whatever order the workers finish in.
void writeFunctionSources(const SourceContext& context, CodeGenerator& generator,
                          const std::vector<const Function*>& emitted,
                          const std::vector<std::filesystem::path>& paths, unsigned workers,
                          OutputPoolStats* stats = nullptr);

} // namespace quomp
