#pragma once

#include <cstdint>
#include <string>

namespace quomp {

// One guest function. Its decoded instructions live in the Quompiler's map keyed by `start`.
struct Function {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0; // exclusive
    bool isRecompiled = false;
    bool isStub = false;
    bool isSkipped = false;
};

struct RuntimeInfo {
    bool valid = false;
    uint32_t entryPoint = 0;
    uint32_t bssStart = 0;
    uint32_t bssEnd = 0;
    uint32_t gp = 0;
    std::string entryFunctionName;
};

} // namespace quomp
