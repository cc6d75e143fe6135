// The logo and the card drawn: the logo shows the configured asset, falls
// back to the default one and then to the painted insignia in the theme's
// colours; the card paints the low surface container unless given a colour;
// an adaptive header action sizes its icon button to the extent.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/shell/velkira_adaptive_header_action.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_logo.h"

namespace {

using namespace testing_support;

class LogoCardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)"; }
};

VelkiraLogoSpec withAssets(std::string light, std::string fallback) {
  VelkiraLogoSpec spec;
  spec.size = 80;
  spec.logoAssetLight = std::move(light);
  spec.logoAsset = std::move(fallback);
  return spec;
}

TEST_F(LogoCardTest, AssetsFallBackToTheDefaultAndThenToTheInsignia) {
  UiWindow window(640, 240);
  Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 24);
  VelkiraLogo present(withAssets("assets/icons/app_icon_light.png", "assets/icons/app_icon.png"));
  VelkiraLogo missing(withAssets("assets/icons/missing.png", "assets/icons/also_missing.png"));
  // The splash's logo, glowing, with assets that cannot be loaded.
  VelkiraLogoSpec glowing = withAssets("assets/icons/missing.png", "assets/icons/missing.png");
  glowing.showGlow = true;
  glowing.showShadow = true;
  VelkiraLogo insignia(glowing);
  for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&present), static_cast<Gtk::Widget*>(&missing),
                         static_cast<Gtk::Widget*>(&insignia)}) {
    row.pack_start(*w, false, false);
  }
  row.set_margin_start(24);
  window.show(row);
  auto shot = render(window.window());
  writePng(window.window(), "logos");
  // The light asset is not in the bundle: the default asset shows.
  EXPECT_EQ(present.shownAsset(), "assets/icons/app_icon.png");
  EXPECT_EQ(missing.shownAsset(), "");
  EXPECT_EQ(insignia.shownAsset(), "");

  // The insignia: the T in the on-primary colour in the bar's middle band.
  const VelkiraColorScheme& s = testTheme().colorScheme;
  auto centre = [&](VelkiraLogo& logo, double fx, double fy) {
    int x = 0, y = 0;
    double m = (logo.get_allocated_width() - 80) / 2.0;
    logo.translate_coordinates(window.window(), static_cast<int>(m + fx * 80),
                               static_cast<int>(m + fy * 80), x, y);
    return pixelAt(shot, x, y);
  };
  VelkiraColor bar = centre(missing, 0.3, 0.31);
  EXPECT_NEAR(bar.red(), s.onPrimary.red(), 40);
  EXPECT_NEAR(bar.green(), s.onPrimary.green(), 40);
  // The diamond on the bar in the primary colour.
  VelkiraColor diamond = centre(missing, 0.5, 0.31);
  EXPECT_NEAR(diamond.blue(), s.primary.blue(), 30);
  EXPECT_NEAR(diamond.red(), s.primary.red(), 30);
}

TEST_F(LogoCardTest, CardPaintsTheLowSurfaceContainerOrItsColour) {
  UiWindow window(400, 300);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 16);
  VelkiraCard plain(Gtk::make_managed<Gtk::Label>("Tarjeta"));
  VelkiraCard tinted(Gtk::make_managed<Gtk::Label>("Color"), VelkiraColor(0xFFFFE0B2));
  column.pack_start(plain, false, false);
  column.pack_start(tinted, false, false);
  column.set_margin_start(16);
  column.set_margin_end(16);
  column.set_margin_top(16);
  window.show(column);
  auto shot = render(window.window());
  auto at = [&](Gtk::Widget& w, int x, int y) {
    int wx = 0, wy = 0;
    w.translate_coordinates(window.window(), x, y, wx, wy);
    return pixelAt(shot, wx, wy);
  };
  EXPECT_EQ(at(plain, 24, 8), testTheme().colorScheme.surfaceContainerLow);
  EXPECT_EQ(at(tinted, 24, 8), VelkiraColor(0xFFFFE0B2));
  // The child stands 16 px inside the hairline.
  Gtk::Widget* label = plain.child();
  int x = 0, y = 0;
  label->translate_coordinates(plain, 0, 0, x, y);
  EXPECT_EQ(x, 16 + 1);
  EXPECT_EQ(y, 16 + 1);
}

TEST_F(LogoCardTest, AdaptiveHeaderActionSizesItsIconButtonToTheExtent) {
  UiWindow window(400, 200);
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* icon = Gtk::make_managed<VelkiraIconView>(VelkiraIcons::menu, 24);
  button->add(*icon);
  VelkiraAdaptiveHeaderAction action(*button, 32, 18);
  Gtk::Box row;
  row.pack_start(action, false, false);
  window.show(row);
  EXPECT_EQ(action.get_allocated_height(), 32);
  EXPECT_EQ(button->get_allocated_width(), 32);
  EXPECT_EQ(button->get_allocated_height(), 32);
  EXPECT_EQ(icon->size(), 18);
}

}  // namespace
