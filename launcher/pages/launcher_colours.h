#pragma once

// Colours the pages and the main screen draw with beside the style's own, and the base text size.

#include <imgui.h>

namespace bkw {

inline const ImVec4 accentGreen{0.33f, 0.78f, 0.36f, 1.0f};
inline const ImVec4 accentGreenLight{0.40f, 0.86f, 0.42f, 1.0f};
inline const ImVec4 accentGreenDark{0.26f, 0.66f, 0.29f, 1.0f};
inline const ImVec4 warningAmber{0.98f, 0.72f, 0.30f, 1.0f};
inline const ImVec4 mutedGrey{0.62f, 0.66f, 0.70f, 1.0f};
inline const ImVec4 mainButtonText{0.04f, 0.10f, 0.05f, 1.0f};

// Unscaled pixels; the style's DPI scale multiplies it.
inline constexpr float baseFontSize = 17.0f;

} // namespace bkw
