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
//
// A platform::ManualClock for timings (toasts) must be created before the
// widgets and destroyed after them: their timers are cancelled on it.
#include "velkira/src/config/config_json.h"
#include "velkira/src/ui/theme/velkira_material_theme.h"

namespace testing_support {

// GTK alone, started once for the process (false without a display): for
// tests of the toolkit's own measures, with no fonts, theme or framework.
bool ensureGtk();

// Idempotent; also resets what a previous test left in the framework's
// process-wide state (framework link, device profiles, haptic counts).
bool ensureUi();

// Starts the framework with the built-in configuration whose device
// definitions are replaced by devices (a JSON list), so a window of any size
// can be given the profile a test needs in automatic mode; ensureUi puts the
// built-in definitions back.
void useDeviceDefinitions(const VelkiraJson& devices);

// The theme the tests draw with: the application's seed colours, light.
const VelkiraMaterialTheme& testTheme();
// Loads it (with text sizes times fontScale) on the default screen.
void applyTestTheme(double fontScale = 1.0);

}  // namespace testing_support
