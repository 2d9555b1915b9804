// The embedded fonts as the atlas bakes them, against fontconfig's list of the code points each
// font holds: the text font for texts from outside holds every one of them, the sizes for the
// launcher's own texts Latin and punctuation; a character a font lacks is one replacement glyph.

#include "fonts.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <sstream>
#include <string>

namespace bkw {
namespace {

using CodePoints = std::set<unsigned>;

// fontconfig's charset: hexadecimal code points and ranges ("20-7e a0-377 384").
CodePoints parseCharset(const std::string& text)
{
    CodePoints points;
    std::istringstream items(text);
    std::string item;
    while (items >> item) {
        const std::size_t dash = item.find('-');
        const unsigned first = std::stoul(item.substr(0, dash), nullptr, 16);
        const unsigned last = dash == std::string::npos ? first : std::stoul(item.substr(dash + 1), nullptr, 16);
        for (unsigned c = first; c <= last; ++c)
            points.insert(c);
    }
    return points;
}

CodePoints inRanges(const CodePoints& points, const ImWchar* ranges)
{
    CodePoints kept;
    for (unsigned c : points)
        for (const ImWchar* r = ranges; r[0] != 0; r += 2)
            if (c >= r[0] && c <= r[1])
                kept.insert(c);
    return kept;
}

// The atlas adds a tab of its own, made from the space.
CodePoints baked(const ImFont* font)
{
    CodePoints points;
    for (const ImFontGlyph& glyph : font->Glyphs)
        if (glyph.Codepoint != '\t')
            points.insert(glyph.Codepoint);
    return points;
}

// The code points of `a` that `b` lacks, in fontconfig's hexadecimal, for a failure's message.
std::string missingFrom(const CodePoints& a, const CodePoints& b)
{
    std::ostringstream text;
    text << std::hex;
    for (unsigned c : a)
        if (!b.count(c))
            text << c << ' ';
    return text.str();
}

float width(const ImFont* font, const char* text) { return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, text).x; }

class EmbeddedFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        text = addEmbeddedFont(EmbeddedFont::NotoSans, 17, FontGlyphs::AllScripts, false);
        textLabels = addEmbeddedFont(EmbeddedFont::NotoSans, 20.4f, FontGlyphs::Labels, false);
        title = addEmbeddedFont(EmbeddedFont::RobotoMedium, 32.3f, FontGlyphs::Labels, false);
        ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
    }
    void TearDown() override { ImGui::DestroyContext(); }

    ImFont* text = nullptr;
    ImFont* textLabels = nullptr;
    ImFont* title = nullptr;
};

TEST_F(EmbeddedFonts, HoldWhatFontconfigFindsInTheirRangesAndTheTextFontAllOfIt)
{
    const CodePoints noto = parseCharset(BKW_FC_CHARSET_NOTO_SANS);
    const CodePoints roboto = parseCharset(BKW_FC_CHARSET_ROBOTO_MEDIUM);
    const auto expectSame = [](const CodePoints& baked, const CodePoints& expected, const char* what) {
        EXPECT_EQ(missingFrom(expected, baked), "") << what << ": not baked";
        EXPECT_EQ(missingFrom(baked, expected), "") << what << ": baked but not expected";
    };
    expectSame(baked(text), noto, "text font");
    expectSame(baked(textLabels), inRanges(noto, fontGlyphRanges(FontGlyphs::Labels)), "text font, labels");
    expectSame(baked(title), inRanges(roboto, fontGlyphRanges(FontGlyphs::Labels)), "title font");
    // Latin Extended, Greek and Cyrillic are among them.
    for (const unsigned c : {0x0150u, 0x01A1u, 0x0416u, 0x0451u, 0x03A9u, 0x03ACu, 0x1EC7u, 0x1F00u, 0x20BDu})
        EXPECT_EQ(baked(text).count(c), 1u) << std::hex << c;
}

TEST_F(EmbeddedFonts, DrawACharacterTheyLackAsOneReplacementGlyph)
{
    for (const ImFont* font : {text, textLabels, title}) {
        ASSERT_EQ(font->FallbackChar, 0xFFFD);
        const float replacement = width(font, "\xEF\xBF\xBD");
        ASSERT_GT(replacement, 0);
        // A CJK ideograph, a Thai letter, an emoji beyond the GUI's 16-bit characters, Cyrillic
        // in the fonts of the launcher's own texts.
        for (const unsigned c : {0x6A21u, 0x0E01u})
            EXPECT_EQ(font->FindGlyph(static_cast<ImWchar>(c)), font->FallbackGlyph) << std::hex << c;
        for (const char* lacking : {"\xE6\xA8\xA1", "\xE0\xB8\x81", "\xF0\x9F\x98\x80"})
            EXPECT_FLOAT_EQ(width(font, lacking), replacement) << lacking;
    }
    EXPECT_FLOAT_EQ(width(textLabels, "\xD0\x96"), width(textLabels, "\xEF\xBF\xBD"));
    EXPECT_NE(text->FindGlyph(0x0416), text->FallbackGlyph);
}

} // namespace
} // namespace bkw
