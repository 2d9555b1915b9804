#include "coop_choices.h"

#include "join_code.h"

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
    std::error_code error;
    std::filesystem::copy_file(chosen, launcherFolder / "eos.ini", std::filesystem::copy_options::overwrite_existing,
                               error);
    return !error;
}

} // namespace bkw
