#pragma once
// What every `ui` test needs before it builds a widget: GTK started once for
// the process (false without a display: run under xvfb-run), animations off
// so revealers and stacks settle at once, the bundled fonts, the framework's
// built-in configuration (so window sizes classify as the program's do: a
// 1280 x 720 window is a tablet in landscape, 1920 x 1080 a desktop) and the
// application's theme on the screen.
//
//   TEST(MyScreenTest, ...) {
//     ASSERT_TRUE(testing_support::ensureUi()) << "no display (run under xvfb-run)";
//     platform::state::Container container;
//     testing_support::UiWindow window(1280, 720);
//     MyScreen screen(container);
//     window.show(screen);
//     testing_support::click(*testing_support::findByName(screen, "Guardar"));
//   }
#include "velkira/src/ui/theme/velkira_material_theme.h"

namespace testing_support {

// Idempotent; also resets what a previous test left in the framework's
// process-wide state (framework link, device profiles, haptic counts).
bool ensureUi();

// The theme the tests draw with: the application's seed colours, light.
const VelkiraMaterialTheme& testTheme();
// Loads it (with text sizes times fontScale) on the default screen.
void applyTestTheme(double fontScale = 1.0);

}  // namespace testing_support
