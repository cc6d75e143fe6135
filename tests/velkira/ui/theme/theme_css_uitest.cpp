// The generated stylesheet on a real GTK screen: it parses, a filled button
// paints the theme's primary colour, and text sizes stay in px times the
// profile's font scale whatever the desktop's text scaling.
#include <gtest/gtest.h>

#include <gtkmm.h>
#include "tests/support/ui/ui_env.h"

#include <cstdlib>

#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/theme/velkira_theme.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/theme/velkira_theme_provider.h"

namespace {

VelkiraMaterialTheme glacier() {
  return VelkiraTheme::build(VelkiraBrightness::light, 0xFF24A1DE, VelkiraColor(0xFF54A9EB));
}

// Draws `widget` alone in an offscreen window and returns the colour at (x, y).
VelkiraColor widgetPixelAt(Gtk::Widget& widget, int width, int height, int x, int y) {
  Gtk::OffscreenWindow window;
  widget.set_size_request(width, height);
  window.add(widget);
  bool drawn = false;
  auto connection = widget.signal_draw().connect(
      [&drawn](const Cairo::RefPtr<Cairo::Context>&) {
        drawn = true;
        return false;
      },
      true);
  window.show_all();
  testing_support::runUntil([&] { return drawn; });
  testing_support::runFor(50);
  Glib::RefPtr<Gdk::Pixbuf> shot = window.get_pixbuf();
  connection.disconnect();
  window.remove();
  if (!shot) return velkira_colors::kTransparent;
  const guint8* p = shot->get_pixels() + y * shot->get_rowstride() + x * shot->get_n_channels();
  int alpha = shot->get_has_alpha() ? p[3] : 255;
  return VelkiraColor::fromArgb(alpha, p[0], p[1], p[2]);
}

class ThemeCssTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::ensureGtk()) << "no display (run under xvfb-run)";
  }
};

TEST_F(ThemeCssTest, StylesheetLoadsWithoutParseErrors) {
  for (double scale : {1.0, 1.15}) {
    EXPECT_TRUE(VelkiraThemeProvider::apply(glacier(), scale));
  }
  VelkiraThemeOptions o;
  o.borderRadiusValue = 0;
  o.barBackgroundColor = 0xFF350D36;
  o.paneHeaderColor = 0x80112233;
  EXPECT_TRUE(VelkiraThemeProvider::apply(
      VelkiraTheme::build(VelkiraBrightness::dark, 0xFF4A154B, std::nullopt, o), 1.2));
}

TEST_F(ThemeCssTest, FilledButtonPaintsThePrimaryColour) {
  VelkiraMaterialTheme theme = glacier();
  ASSERT_TRUE(VelkiraThemeProvider::apply(theme, 1.0));
  Gtk::Button button;
  button.get_style_context()->add_class("velkira-filled-button");
  EXPECT_EQ(widgetPixelAt(button, 120, 48, 60, 24), theme.colorScheme.primary);

  // A restyled theme replaces the earlier stylesheet.
  VelkiraMaterialTheme green =
      VelkiraTheme::build(VelkiraBrightness::light, 0xFF28A745, std::nullopt);
  ASSERT_TRUE(VelkiraThemeProvider::apply(green, 1.0));
  Gtk::Button again;
  again.get_style_context()->add_class("velkira-filled-button");
  EXPECT_EQ(widgetPixelAt(again, 120, 48, 60, 24), green.colorScheme.primary);
}

TEST_F(ThemeCssTest, ADisabledFilledButtonNoLongerPaintsThePrimaryColour) {
  VelkiraMaterialTheme theme = glacier();
  ASSERT_TRUE(VelkiraThemeProvider::apply(theme, 1.0));
  Gtk::Button enabled, disabled;
  for (Gtk::Button* b : {&enabled, &disabled})
    b->get_style_context()->add_class("velkira-filled-button");
  disabled.set_sensitive(false);
  const VelkiraColor on = widgetPixelAt(enabled, 120, 48, 60, 24);
  const VelkiraColor off = widgetPixelAt(disabled, 120, 48, 60, 24);
  EXPECT_EQ(on, theme.colorScheme.primary);
  EXPECT_NE(off, theme.colorScheme.primary);
  // A pale grey: the surface's text colour at 12 % over the window.
  EXPECT_GT(off.red(), 180);
  EXPECT_LT(std::abs(off.red() - off.blue()), 30);
}

TEST_F(ThemeCssTest, TextSizesFollowTheFontScaleAndNotTheDesktopScaling) {
  VelkiraMaterialTheme theme = glacier();
  auto settings = Gtk::Settings::get_default();
  int dpi = settings->property_gtk_xft_dpi().get_value();

  ASSERT_TRUE(VelkiraThemeProvider::apply(theme, 1.15));
  Gtk::Label title("Líneas");
  auto context = title.get_style_context();
  context->add_class(VelkiraThemeCss::textStyleClass("titleMedium"));
  // GTK hands Pango the size in points at the desktop's resolution; in pixels
  // it is 16 times the font scale at any resolution.
  for (int desktopDpi : {96, 144, 192}) {
    settings->property_gtk_xft_dpi().set_value(desktopDpi * 1024);
    Pango::FontDescription font = context->get_font();
    double sizePx = font.get_size() / double(PANGO_SCALE);
    if (!font.get_size_is_absolute()) sizePx = sizePx * desktopDpi / 72.0;
    EXPECT_NEAR(sizePx, 16 * 1.15, 0.01) << desktopDpi;
    EXPECT_EQ(font.get_weight(), Pango::WEIGHT_MEDIUM);
  }
  Gdk::RGBA color = context->get_color();
  EXPECT_NEAR(color.get_alpha(), 0xDD / 255.0, 0.002);  // black 87 %
  EXPECT_NEAR(color.get_red(), 0.0, 0.002);

  settings->property_gtk_xft_dpi().set_value(dpi);
}

TEST_F(ThemeCssTest, NamedColoursCarryTheThemeForTheShellsStylesheets) {
  VelkiraMaterialTheme theme = glacier();
  ASSERT_TRUE(VelkiraThemeProvider::apply(theme, 1.0));
  const std::string& css = VelkiraThemeProvider::css();
  EXPECT_NE(css.find("@define-color velkira_primary " +
                     VelkiraThemeCss::color(theme.colorScheme.primary) + ";"),
            std::string::npos);
  EXPECT_NE(css.find("@define-color velkira_bar_background " +
                     VelkiraThemeCss::color(*theme.appBar.backgroundColor) + ";"),
            std::string::npos);
  EXPECT_EQ(VelkiraThemeCss::color(0xDD000000), "rgba(0,0,0,0.8667)");
  EXPECT_EQ(VelkiraThemeCss::color(0xFF24A1DE), "#24a1de");

  // Another provider can use the names.
  auto shell = Gtk::CssProvider::create();
  shell->load_from_data(".probe { background-color: @velkira_bar_background; }");
  Gtk::Box probe;
  probe.get_style_context()->add_provider(shell, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  probe.get_style_context()->add_class("probe");
  EXPECT_EQ(widgetPixelAt(probe, 40, 40, 20, 20), *theme.appBar.backgroundColor);
}

// A drop-down list stands among the text inputs of a form ("Transporte",
// "Perfil de audio", "Timbre"): it is drawn as one of them, not as the
// toolkit's grey raised button, and its list opens on the menu colour.
TEST_F(ThemeCssTest, ADropDownListIsAFlatFieldLikeATextInput) {
  VelkiraMaterialTheme theme = glacier();
  ASSERT_TRUE(VelkiraThemeProvider::apply(theme, 1.0));
  Gtk::Entry entry;
  Gtk::ComboBoxText combo;
  combo.append("UDP");
  combo.set_active(0);
  // Inside, clear of the text and the arrow; the outline at the top; the
  // lower half, where the toolkit's button darkens.
  for (const auto& [x, y] : {std::pair{120, 20}, std::pair{120, 0}, std::pair{120, 33}}) {
    EXPECT_EQ(widgetPixelAt(combo, 240, 40, x, y), widgetPixelAt(entry, 240, 40, x, y))
        << x << "," << y;
  }
  EXPECT_EQ(widgetPixelAt(combo, 240, 40, 120, 20), theme.colorScheme.surfaceContainerLowest);

  testing_support::UiWindow window(400, 300);
  Gtk::ComboBoxText open;
  for (const char* item : {"UDP", "TCP", "TLS"}) open.append(item);
  open.set_active(0);
  open.set_halign(Gtk::ALIGN_CENTER);
  open.set_valign(Gtk::ALIGN_CENTER);
  window.show(open);
  open.popup();
  Gtk::Menu* menu = nullptr;
  testing_support::runUntil([&] {
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
      if (w->get_window_type() != Gtk::WINDOW_POPUP || !w->get_mapped()) continue;
      if (auto* m = dynamic_cast<Gtk::Menu*>(w->get_child())) menu = m;
    }
    return menu != nullptr;
  });
  ASSERT_NE(menu, nullptr) << "the list did not open";
  testing_support::runFor(100);
  const auto shot = testing_support::render(*menu);
  shot->write_to_png(testing_support::artifactPath("dropdown-list-open.png"));
  // Beside the items' text, at the menu's right edge.
  EXPECT_EQ(testing_support::pixelAt(shot, menu->get_allocated_width() - 6,
                                     menu->get_allocated_height() / 2),
            theme.colorScheme.surfaceContainer);
  open.popdown();
  testing_support::runFor(50);
}

}  // namespace
