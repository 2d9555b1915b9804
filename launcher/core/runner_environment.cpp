/*
 * Turns the launcher settings into an ordered list of set and unset changes, and carries such a
 * list out on an environment. The list is applied to an environment that may still hold values
 * from an earlier start, so a choice expressed by a variable's absence needs an explicit removal;
 * leaving it out of the list would let the old value through.
 */
#include "runner_environment.h"

#include "setting_names.h"

namespace bkw {

namespace {

const char* flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

void setEnvVar(std::vector<EnvVar>& list, std::string name, std::string value) {
    list.push_back({std::move(name), std::move(value), false});
}

void unsetEnvVar(std::vector<EnvVar>& list, std::string name) {
    list.push_back({std::move(name), {}, true});
}

std::vector<EnvVar> buildRunnerEnvironment(const LauncherSettings& s, bool gamescope) {
    std::vector<EnvVar> env;
    if (s.renderer == Renderer::Auto) {
        unsetEnvVar(env, "TAVX_GS_GPU");
    } else {
        setEnvVar(env, "TAVX_GS_GPU", flag(s.renderer == Renderer::Gpu));
    }
    // Scale 0 stands for automatic and is written as "auto"; 3 is written as "3".
    setEnvVar(env, "TAVX_GS_SCALE", s.scale == 0 ? "auto" : std::to_string(s.scale));
    // Under gamescope the window size is removed even when one is set, and fullscreen below is
    // forced to "1".
    if (s.windowFit || gamescope) {
        unsetEnvVar(env, "TAVX_WINDOW");
    } else {
        setEnvVar(env, "TAVX_WINDOW", std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight));
    }
    setEnvVar(env, "TAVX_FULLSCREEN", flag(s.fullscreen || gamescope));
    setEnvVar(env, "TAVX_ASPECT", std::string(settingName(s.aspect)));
    setEnvVar(env, "TAVX_FILTER", std::string(settingName(s.filter)));
    setEnvVar(env, "TAVX_PRESENT_VSYNC", flag(s.vsync));
    setEnvVar(env, "TAVX_FRAMEGEN", flag(s.framegen));
    if (s.interlace == InterlaceMode::Tv) {
        setEnvVar(env, "TAVX_GS_FLICKER", "tv");
    } else {
        unsetEnvVar(env, "TAVX_GS_FLICKER");
    }
    setEnvVar(env, "TAVX_TEXPACK_HD", flag(s.hdTextures));
    setEnvVar(env, "TAVX_BRANDING", flag(s.branding));
    if (s.glyphs == ButtonGlyphs::Auto) {
        unsetEnvVar(env, "TAVX_GLYPHS");
    } else {
        setEnvVar(env, "TAVX_GLYPHS", std::string(settingName(s.glyphs)));
    }
    setEnvVar(env, "TAVX_AUDIO", flag(s.audio));
    setEnvVar(env, "TAVX_AUDIO_VOLUME", std::to_string(s.volume));
    setEnvVar(env, "TAVX_RUMBLE", flag(s.rumble));
    setEnvVar(env, "TAVX_STEAM_INPUT", flag(s.steamInput));
    // Mods on is the variable's absence, so only switching them off writes a value.
    if (s.mods) {
        unsetEnvVar(env, "TAVX_MODS");
    } else {
        setEnvVar(env, "TAVX_MODS", "0");
    }
    setEnvVar(env, "TAVX_60FPS", flag(s.fps60));
    if (s.netMode == NetMode::Off) {
        // Without these removals, a game started after a co-op one would still see its mode and
        // join code.
        unsetEnvVar(env, "TAVX_NETPLAY");
        unsetEnvVar(env, "TAVX_NETPLAY_CODE");
        return env;
    }
    const bool hosting = s.netMode == NetMode::Host;
    setEnvVar(env, "TAVX_NETPLAY", std::string(settingName(s.netMode)));
    // An empty name falls back to one that fits the role.
    setEnvVar(env, "TAVX_NETPLAY_NAME", !s.netName.empty() ? s.netName : hosting ? "Host" : "Guest");
    setEnvVar(env, "TAVX_NETPLAY_DELAY", std::to_string(s.netDelay));
    if (hosting) {
        // Drops a code left from an earlier join.
        unsetEnvVar(env, "TAVX_NETPLAY_CODE");
    } else {
        setEnvVar(env, "TAVX_NETPLAY_CODE", s.netCode);
    }
    return env;
}

void applyEnvVars(EnvironmentList& environment, const std::vector<EnvVar>& changes) {
    for (const EnvVar& change : changes) {
        if (change.unset) {
            removeEnvironmentEntry(environment, change.name);
        } else {
            setEnvironmentEntry(environment, change.name, change.value);
        }
    }
}

} // namespace bkw
