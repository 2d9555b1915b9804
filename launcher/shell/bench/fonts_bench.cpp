// What the launcher's fonts cost at start: the atlas that addLauncherFonts bakes, against the
// same four sizes baked with the launcher's own Latin texts alone (the reference), measured in the
// same run at each UI scale given. Prints the atlas' size, the memory its pixels take (the alpha
// atlas and its RGBA copy, which the GUI keeps and uploads), the glyphs baked and the processor
// time of the bake (median of several), each with the ratio to the reference.
#include "fonts.h"
#include "launcher_app.h"
#include "launcher_colours.h"
#include "launcher_fonts.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

struct Atlas {
    int width = 0, height = 0, packedHeight = 0, glyphs = 0;
    double bytes = 0, seconds = 0;
};

Atlas bake(const std::function<void()>& addFonts, int runs)
{
    Atlas atlas;
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        ImGui::CreateContext();
        ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
        // The last bake only finds the height that the glyphs fill; the GUI rounds it up to a
        // power of two.
        const bool packed = run == runs;
        if (packed)
            fonts.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
        const std::clock_t start = std::clock();
        addFonts();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        fonts.GetTexDataAsRGBA32(&pixels, &width, &height);
        if (packed) {
            atlas.packedHeight = height;
        } else {
            times.push_back(double(std::clock() - start) / CLOCKS_PER_SEC);
            atlas.width = width;
            atlas.height = height;
        }
        atlas.bytes = 5.0 * atlas.width * atlas.height;
        atlas.glyphs = 0;
        for (const ImFont* font : fonts.Fonts)
            atlas.glyphs += font->Glyphs.Size;
        ImGui::DestroyContext();
    }
    std::sort(times.begin(), times.end());
    atlas.seconds = times[times.size() / 2];
    return atlas;
}

void print(const char* what, const Atlas& a, const Atlas& reference)
{
    std::printf("  %-9s atlas %4d x %-5d (glyphs fill %5d rows, %.2fx)  %6.1f MB (%.2fx)  %5d glyphs  "
                "bake %6.1f ms (%.2fx)\n",
        what, a.width, a.height, a.packedHeight, double(a.packedHeight) / reference.packedHeight, a.bytes / 1048576,
        a.bytes / reference.bytes, a.glyphs, a.seconds * 1000, a.seconds / reference.seconds);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<float> scales;
    for (int i = 1; i < argc; ++i)
        scales.push_back(static_cast<float>(std::atof(argv[i])));
    if (scales.empty())
        scales = {1.0f, 1.5f, 2.5f};
    const int runs = 5;
    for (const float scale : scales) {
        // The sizes of addLauncherFonts, every one with the Latin labels only.
        const Atlas reference = bake(
            [scale] {
                using bkw::EmbeddedFont;
                using bkw::FontGlyphs;
                const float base = bkw::baseFontSize * scale;
                bkw::addEmbeddedFont(EmbeddedFont::RobotoMedium, base, FontGlyphs::Labels, false);
                bkw::addEmbeddedFont(EmbeddedFont::RobotoMedium, 1.9f * base, FontGlyphs::Labels, false);
                bkw::addEmbeddedFont(EmbeddedFont::NotoSans, base, FontGlyphs::Labels, true);
                bkw::addEmbeddedFont(EmbeddedFont::NotoSans, 1.2f * base, FontGlyphs::Labels, true);
            },
            runs);
        bkw::LauncherApp app;
        const Atlas launcher = bake([&] { bkw::addLauncherFonts(app, scale); }, runs);
        std::printf("UI scale %.2f\n", scale);
        print("reference", reference, reference);
        print("launcher", launcher, reference);
    }
    return 0;
}
