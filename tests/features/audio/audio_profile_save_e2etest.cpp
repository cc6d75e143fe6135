// What the real program prints while an operator works: a new audio profile
// made and saved through the window, with its "Guardado: …" toast on screen,
// leaves the program's standard output and standard error empty: the toast's
// line is the diagnostic log's, as the log screen shows.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/diagnostic_log_window.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

constexpr int kProfileStepMs = 10000;

// Replaces the accessible text of the field of that name.
bool setProfileFieldText(const AccessibleNode& app, const std::string& name, const std::string& text) {
  auto field = app.waitFor(name, "text", kProfileStepMs);
  if (!field) return false;
  AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field->get());
  if (!editable) return false;
  GError* error = nullptr;
  const gboolean done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
  g_clear_error(&error);
  g_object_unref(editable);
  return done;
}

// Presses the push button of that name, brought into view first when a long
// form has scrolled it out.
bool pressProfileButton(const AccessibleNode& app, const std::string& name) {
  std::optional<AccessibleNode> button;
  waitUntil(
      [&] {
        button = app.findFresh(name, "push button");
        if (!button) button = app.find(name, "push button", false);
        return button.has_value();
      },
      kProfileStepMs, 50);
  if (!button) return false;
  if (!button->showing()) {
    if (AtspiComponent* component = atspi_accessible_get_component_iface(button->get())) {
      atspi_component_scroll_to(component, ATSPI_SCROLL_ANYWHERE, nullptr);
      g_object_unref(component);
    }
  }
  return button->activate();
}

TEST(AudioProfileSaveEndToEnd, SavingAProfilePrintsNothingOnStandardOutputOrError) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // The accessibility bus first, under the test process's own HOME.
  AccessibilitySession::shared();
  StorageTestEnv env;
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;

  ASSERT_TRUE(pressProfileButton(app, "Ajustes")) << accessibleTree(app);
  ASSERT_TRUE(pressProfileButton(app, "Perfiles de audio y timbres")) << accessibleTree(app);
  ASSERT_TRUE(pressProfileButton(app, "Nuevo perfil")) << accessibleTree(app);
  ASSERT_TRUE(setProfileFieldText(app, "Nombre", "Vincha del turno")) << accessibleTree(app);
  ASSERT_TRUE(pressProfileButton(app, "Guardar")) << accessibleTree(app);
  ASSERT_TRUE(app.waitFor("Guardado: Vincha del turno", "", kProfileStepMs))
      << "the save's toast\n"
      << accessibleTree(app);
  // The profile is listed: the save went through.
  ASSERT_TRUE(app.waitFor("Vincha del turno", "", kProfileStepMs))
      << accessibleTree(app);

  // The program's log holds both of its streams.
  EXPECT_EQ(program.process->output(), "");

  // The diagnostic log keeps the line.
  const std::string toastLine = "[Toast success] Guardado: Vincha del turno";
  const std::optional<std::string> log = diagnosticLogText(app, toastLine, kProfileStepMs);
  ASSERT_TRUE(log) << accessibleTree(app);
  EXPECT_NE(log->find(toastLine), std::string::npos) << *log;
  EXPECT_EQ(program.process->output(), "");
  EXPECT_TRUE(program.process->running());
}

}  // namespace
