#pragma once

// The names of the settings' enumerations, as "launcher.ini" and the runner's variables spell
// them, indexed by the enumeration's value.

#include "launcher_settings.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace bkw {

template <typename Enum>
struct SettingNames;

template <>
struct SettingNames<Renderer> {
    static constexpr std::array<std::string_view, 3> names = {"auto", "gpu", "cpu"};
};
template <>
struct SettingNames<AspectMode> {
    static constexpr std::array<std::string_view, 4> names = {"4:3", "16:9", "stretch", "native"};
};
template <>
struct SettingNames<ScaleFilter> {
    static constexpr std::array<std::string_view, 3> names = {"sharp", "linear", "nearest"};
};
template <>
struct SettingNames<InterlaceMode> {
    static constexpr std::array<std::string_view, 2> names = {"sharp", "tv"};
};
template <>
struct SettingNames<ButtonGlyphs> {
    static constexpr std::array<std::string_view, 4> names = {"auto", "keyboard", "xbox", "playstation"};
};
template <>
struct SettingNames<NetMode> {
    static constexpr std::array<std::string_view, 3> names = {"off", "host", "join"};
};

// The name of a value; the first name for a value outside the list.
template <typename Enum>
constexpr std::string_view settingName(Enum value) {
    const auto& names = SettingNames<Enum>::names;
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : names[0];
}

// The value whose name equals `name` exactly (letter case counts); the first value otherwise.
template <typename Enum>
constexpr Enum settingFromName(std::string_view name) {
    const auto& names = SettingNames<Enum>::names;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index] == name) {
            return static_cast<Enum>(index);
        }
    }
    return static_cast<Enum>(0);
}

} // namespace bkw
