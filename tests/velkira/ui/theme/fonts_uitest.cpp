// The bundled fonts, registered privately, resolve through Pango: Montserrat
// in every weight the theme uses, the symbol font with a glyph for every icon
// the shell shows, and DejaVu Sans Mono.
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "velkira/src/ui/theme/velkira_fonts.h"
#include "tests/support/test_paths.h"

namespace {

const std::string kFontDir = testing_support::bundleDir() + "/data/app_assets/assets/fonts";

class FontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { added_ = VelkiraFonts::registerAppFonts(kFontDir); }

  void SetUp() override {
    // A font map made after the registration sees the application fonts.
    map_ = pango_cairo_font_map_new();
    context_ = pango_font_map_create_context(map_);
  }
  void TearDown() override {
    g_object_unref(context_);
    g_object_unref(map_);
  }

  // The family and weight of every run Pango shapes `text` with, and the
  // number of characters no font had a glyph for.
  struct Shaped {
    std::vector<std::pair<std::string, int>> runs;
    int unknownGlyphs = 0;
  };
  Shaped shape(const std::string& family, int weight, double sizePx, const std::string& text) {
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, family.c_str());
    pango_font_description_set_weight(desc, static_cast<PangoWeight>(weight));
    pango_font_description_set_absolute_size(desc, sizePx * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_text(layout, text.c_str(), -1);
    Shaped out;
    out.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
      PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
      if (!run) continue;
      PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
      out.runs.emplace_back(pango_font_description_get_family(used),
                            pango_font_description_get_weight(used));
      pango_font_description_free(used);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    pango_font_description_free(desc);
    g_object_unref(layout);
    return out;
  }

  static int added_;
  PangoFontMap* map_ = nullptr;
  PangoContext* context_ = nullptr;
};

int FontsTest::added_ = 0;

TEST_F(FontsTest, EveryBundledFileIsRegistered) {
  // Five Montserrat weights, two symbol variants, DejaVu Sans Mono.
  EXPECT_EQ(added_, 8);
  EXPECT_EQ(VelkiraFonts::registerAppFonts(kFontDir + "/missing"), 0);
}

TEST_F(FontsTest, MontserratResolvesInEveryWeightWithEverySpanishCharacter) {
  const std::string text = "¿Qué pasó, Ñandú? ¡Esperá! Llamadas · Líneas… 0123456789 €";
  for (int weight : {400, 500, 600, 700, 800}) {
    Shaped s = shape("Montserrat", weight, 14, text);
    EXPECT_EQ(s.unknownGlyphs, 0) << weight;
    ASSERT_FALSE(s.runs.empty());
    for (const auto& [family, used] : s.runs) {
      EXPECT_EQ(family, "Montserrat") << weight;
      EXPECT_EQ(used, weight);
    }
  }
}

TEST_F(FontsTest, SymbolFontHasEveryIconCodePoint) {
  // Sections, call shortcuts, filter toggle.
  const char32_t codePoints[] = {0xE8EF, 0xE0BC, 0xE0BA, 0xE8B3, 0xE8B8, 0xF0DD,
                                 0xE0B2, 0xF0D4, 0xE9CD, 0xE152, 0xEB57};
  std::string text;
  for (char32_t cp : codePoints) {
    char utf8[6];
    int n = g_unichar_to_utf8(static_cast<gunichar>(cp), utf8);
    text.append(utf8, n);
  }
  for (const char* family : {VelkiraFonts::kSymbolsRounded, VelkiraFonts::kSymbolsOutlined}) {
    Shaped s = shape(family, 400, 24, text);
    EXPECT_EQ(s.unknownGlyphs, 0) << family;
    ASSERT_FALSE(s.runs.empty());
    for (const auto& run : s.runs) EXPECT_EQ(run.first, family);
  }
}

TEST_F(FontsTest, MonospaceFamilyResolves) {
  Shaped s = shape(VelkiraFonts::kMonospaceFamily, 400, 16, "{\"lines\": [1, 2]}");
  EXPECT_EQ(s.unknownGlyphs, 0);
  ASSERT_FALSE(s.runs.empty());
  for (const auto& run : s.runs) EXPECT_EQ(run.first, VelkiraFonts::kMonospaceFamily);
}

}  // namespace
