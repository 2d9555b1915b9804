#pragma once

// What the pages show for the values of the settings' enumerations, in the order of the values.

namespace bkw {

inline constexpr const char* rendererLabels[] = {"Automatic (GPU when available)", "GPU",
                                                 "CPU (exact reference, needs many cores)"};
inline constexpr const char* aspectLabels[] = {"4:3 (as on a TV)", "16:9", "Stretch to window",
                                               "Native (square pixels)"};
inline constexpr const char* filterLabels[] = {"Sharp (crisp, even pixels)", "Smooth (bilinear)",
                                               "Nearest (blocky)"};
inline constexpr const char* interlaceLabels[] = {"Sharp", "Soft (TV blur)"};
inline constexpr const char* glyphsLabels[] = {"Follow the last device used", "Keyboard keys", "Xbox buttons",
                                               "PlayStation buttons"};

} // namespace bkw
