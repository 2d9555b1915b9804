#pragma once

#include "config.h"

#include <string>

namespace quomp {

class Diagnostics;

class ConfigLoader {
public:
    explicit ConfigLoader(std::string configPath);
    void setDiagnostics(Diagnostics* diagnostics);
    // Reads the whole file; reports and rethrows on any error.
    RecompilerConfig loadConfig();

private:
    std::string configPath;
    Diagnostics* diagnostics = nullptr;
};

} // namespace quomp
