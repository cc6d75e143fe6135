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

TEST(AudioProfileSaveEndToEnd, SavingAProfilePrintsNothingOnStandardOutputOrError) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // The accessibility bus first, under the test process's own HOME.
  AccessibilitySession::shared();
  StorageTestEnv env;
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const AccessibleNode& app = program.app;

  ASSERT_TRUE(pressNamed(app, "Ajustes")) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Perfiles de audio y timbres")) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Nuevo perfil")) << accessibleTree(app);
  ASSERT_TRUE(setTextNamed(app, "Nombre", "Vincha del turno")) << accessibleTree(app);
  ASSERT_TRUE(pressNamed(app, "Guardar")) << accessibleTree(app);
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
