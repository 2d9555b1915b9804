#pragma once

#include "launcher_app.h"

#include <array>

namespace bkw {

struct LauncherPage {
    const char* title; // icon, two spaces, name
    void (*draw)(LauncherApp& app);
};

inline constexpr int pageCount = 7;
const std::array<LauncherPage, pageCount>& launcherPages();

} // namespace bkw
