// The root view: the splash is the first thing drawn, stays its minimum time
// and hands over to the shell; the stylesheet follows the device profile's
// text scale, not the desktop's.
#include "src/features/shell/widgets/tavrin_connect_app.h"

#include <gtest/gtest.h>
#include <gtkmm/entry.h>

#include "platform/async/manual_clock.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/theme/velkira_theme_provider.h"

namespace tavrin {
namespace {

using namespace testing_support;

class RootViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)"; }
};

TEST(SplashTexts, ComeFromTheBrandingOnceTheFrameworkIsInitialised) {
  EXPECT_EQ(VelkiraSplashTexts::compute(nullptr, "Tavrin Diduzav"),
            (VelkiraSplashTexts{"Ostrane Velkira", std::nullopt, std::nullopt,
                                "Powered by Ostrane Velkira"}));
  VelkiraAppBranding b;
  b.tagline = "Softphone multilínea para operadores";
  b.versionText = "0.1.0";
  EXPECT_EQ(VelkiraSplashTexts::compute(&b, "Tavrin Diduzav"),
            (VelkiraSplashTexts{"Tavrin Diduzav", "Softphone multilínea para operadores", "0.1.0",
                                "Powered by Ostrane Velkira"}));
  b.footerText = "";
  b.versionText.reset();
  EXPECT_EQ(VelkiraSplashTexts::compute(&b, "X").footer, std::nullopt) << "no empty footer line";
  EXPECT_EQ(VelkiraSplashTexts::compute(&b, "X").version, std::nullopt);
}

TEST_F(RootViewTest, TheSplashStaysItsMinimumTimeThenHandsOverAndIsGone) {
  platform::ManualClock clock;
  Gtk::Entry* shell = nullptr;
  int built = 0;
  {
    UiWindow window(1280, 720);
    TavrinConnectApp app([&]() -> Gtk::Widget* {
      ++built;
      shell = Gtk::make_managed<Gtk::Entry>();
      return shell;
    });
    window.show(app);
    EXPECT_EQ(app.splash().get_visible_child(), app.splash().splashPage())
        << "the splash is the first thing drawn";
    clock.advance(599);
    window.settle();
    EXPECT_EQ(built, 0);
    EXPECT_NE(app.splash().splashPage(), nullptr);
    clock.advance(1);
    window.settle();
    EXPECT_EQ(built, 1);
    EXPECT_EQ(app.splash().get_visible_child(), shell);
    // The cross-fade runs on the window's frames; then the splash page goes.
    EXPECT_TRUE(runUntil([&] { return app.splash().splashPage() == nullptr; }, 3000));
    clock.advance(5000);
    window.settle();
    EXPECT_EQ(built, 1) << "handed over once";
  }
}

TEST_F(RootViewTest, TheStylesheetFollowsTheDeviceProfilesTextScale) {
  platform::ManualClock clock;
  const std::pair<VelkiraDeviceProfile, double> cases[] = {
      {VelkiraDeviceProfile::tabletLandscape, 1.10},
      {VelkiraDeviceProfile::desktopLandscape, 1.15},
  };
  for (const auto& [profile, scale] : cases) {
    UiWindow window(1280, 720, profile);
    TavrinConnectApp app([] { return Gtk::make_managed<Gtk::Entry>(); });
    window.show(app);
    EXPECT_DOUBLE_EQ(app.fontScale(), scale);
    EXPECT_NE(VelkiraThemeProvider::css().find("@define-color velkira_primary #3c80b4"),
              std::string::npos);
  }
}

TEST_F(RootViewTest, SplashPictures) {
  platform::ManualClock clock;
  for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    UiWindow window(w, h);
    TavrinConnectApp app([] { return Gtk::make_managed<Gtk::Entry>(); });
    window.show(app);
    runFor(700);  // the intro's 500 ms on the window's frames
    writePng(window.window(), "splash-" + std::to_string(w) + "x" + std::to_string(h));
  }
}

}  // namespace
}  // namespace tavrin
