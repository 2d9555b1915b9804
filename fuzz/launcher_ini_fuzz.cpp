// The launcher's INI files ("launcher.ini", a mod's "mod.ini") as any editor may have left them:
// read, turned into settings, and switched one key in place, after which the reader must see
// exactly the value written.
#include "fuzz_input.h"
#include "ini_file.h"
#include "settings_store.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// The file the target switches its keys in, and its folder, removed again at exit.
class Scratch {
public:
    Scratch() {
        // In memory where the system offers it: every change is written through and synced to
        // disk, which on a busy disk would pass for a hang.
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                      : std::filesystem::temp_directory_path();
        folder_ = base / ("bkw-fuzz-ini-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path file() const { return folder_ / "mod.ini"; }

private:
    std::filesystem::path folder_;
};

std::filesystem::path scratchFile() {
    static const Scratch scratch;
    return scratch.file();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InputFile input(data, size);
    const bkw::IniMap map = bkw::readIniFile(input.path());
    for (const auto& [key, value] : map) {
        fuzzing::require(key == bkw::trim(key) && value == bkw::trim(value), "a key or value kept white space");
        for (char c : key) {
            fuzzing::require(c < 'A' || c > 'Z', "a key kept an upper-case letter");
        }
    }
    const bkw::LauncherSettings settings = bkw::settingsFromIni(map);
    fuzzing::require(settings.scale >= 0 && settings.scale <= 4, "scale outside 0..4");
    fuzzing::require(settings.volume >= 0 && settings.volume <= 100, "volume outside 0..100");
    fuzzing::require(settings.netDelay >= 1 && settings.netDelay <= 10, "net delay outside 1..10");
    fuzzing::require(settings.windowFit || (settings.windowWidth >= 320 && settings.windowHeight >= 224),
                     "a fixed window smaller than 320 x 224");

    {
        std::ofstream(scratchFile(), std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                              static_cast<std::streamsize>(size));
    }
    fuzzing::require(bkw::setIniValue(scratchFile(), "enabled", "false"), "a readable file could not be changed");
    const bkw::IniMap changed = bkw::readIniFile(scratchFile());
    fuzzing::require(bkw::iniValueOr(changed, "enabled") == "false", "the reader does not see the value written");
    for (const auto& [key, value] : map) {
        if (key != "enabled") {
            fuzzing::require(bkw::iniValueOr(changed, key) == value, "another key changed its value");
        }
    }
    return 0;
}
