// Numbers the program writes, under the operators' own desktop locale
// (es_AR.UTF-8, whose decimal point is a comma): the stylesheets, the texts
// and JSON read exactly as under the C locale. GTK sets the C library's
// locale from the desktop at start, so printf's "%f" would write a comma.
#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "src/features/audio/presentation/audio_profile_editor_model.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/shell/widgets/tavrin_theme.h"
#include "velkira/src/core/number_text.h"
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"

namespace {

using namespace tavrin;
using velkira_text::fixedNumber;
using velkira_text::shortestNumber;

// Everything the test reads, written once under each locale.
struct Written {
  std::string linesSheet;
  std::string themeSheet;
  std::string translucent;
  std::string caption;
  std::string json;
  std::string fixed;
  std::string shortest;
};

Written writeAll() {
  return {LinesScreen::stylesheet(),
          VelkiraThemeCss::render(tavrinAppTheme(), 1.15),
          VelkiraThemeCss::color(VelkiraColor(0x80336699)),
          secondsText(std::chrono::milliseconds(1200)),
          nlohmann::json{{"gain", 1.5}}.dump(),
          fixedNumber(2.25, 1),
          shortestNumber(0.125)};
}

class SpanishDesktop : public ::testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(SpanishDesktop, NumbersAreWrittenAsUnderTheCLocale) {
  std::setlocale(LC_ALL, "C");
  const Written plain = writeAll();
  ASSERT_NE(std::setlocale(LC_ALL, "es_AR.UTF-8"), nullptr)
      << "the es_AR.UTF-8 locale is not installed (scripts/install-deps makes it)";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5") << "the locale writes a decimal comma, as on the operators' desktops";

  const Written spanish = writeAll();
  EXPECT_EQ(spanish.linesSheet, plain.linesSheet);
  EXPECT_EQ(spanish.themeSheet, plain.themeSheet);
  EXPECT_EQ(spanish.translucent, "rgba(51,102,153,0.502)");
  EXPECT_EQ(spanish.caption, "1.2 s");
  EXPECT_EQ(spanish.json, R"({"gain":1.5})");
  EXPECT_EQ(spanish.fixed, "2.2");
  EXPECT_EQ(spanish.shortest, "0.125");
  // The registration colours, opaque, are the lines' own rules.
  EXPECT_NE(spanish.linesSheet.find(".tavrin-line-registered { color: #43a047; }"),
            std::string::npos)
      << spanish.linesSheet;
}

TEST(NumberText, FixedAndShortest) {
  const struct {
    double value;
    int decimals;
    const char* fixed;
    const char* shortest;
  } cases[] = {
      {1.25, 1, "1.2", "1.25"},  // to nearest, ties to even as printf does
      {1.0, 3, "1.000", "1"},
      {0.0, 1, "0.0", "0"},
      {-0.04, 1, "0.0", "-0.04"},
      {-1.5, 0, "-2", "-1.5"},
      {12345.678, 2, "12345.68", "12345.678"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(fixedNumber(c.value, c.decimals), c.fixed);
    EXPECT_EQ(shortestNumber(c.value), c.shortest);
  }
}

}  // namespace
