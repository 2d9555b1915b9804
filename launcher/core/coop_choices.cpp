#include "coop_choices.h"

#include "join_code.h"
#include "whole_file.h"

namespace bkw {

void joinListedGame(LauncherSettings& settings, const LanGame& game) {
    settings.netMode = NetMode::Join;
    settings.netCode = game.code.size() == 8 ? normalizeJoinCode(game.code, true) : game.ownerId;
    settings.netDelay = game.delay;
}

std::string pastedJoinCode(std::string_view clipboard) {
    std::string code;
    for (char c : clipboard) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') {
            code += c;
        }
    }
    return normalizeJoinCode(code, true);
}

bool installEosIni(const std::filesystem::path& chosen, const std::filesystem::path& launcherFolder) {
    // Read and replaced whole, not copied with the standard library: its Windows form refuses to
    // copy over an existing file, which is the whole point here.
    std::string bytes, error;
    return readWholeFile(chosen, bytes) == FileReadStatus::Read &&
           replaceWholeFile(launcherFolder / "eos.ini", bytes, error);
}

} // namespace bkw
