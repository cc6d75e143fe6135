// A backup of 20 MB pasted into the real program's import sheet, from the
// desktop's clipboard held by another program, with Ctrl+V pressed on a
// real keyboard (XTEST) in the sheet's field: the program refuses it at once
// (and prints how long it took) with its size and the limit, goes on answering the keyboard, and
// its resident memory comes back to within 50 MB of what it was, after the
// refusal and after "Cancelar"; nothing is offered for import.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/x_input.h"
#include "tests/support/peer_process.h"
#include "tests/support/test_paths.h"

namespace import_paste {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr int kPasteStepMs = 10000;
// "At once", with room for a loaded machine: the sheet that parsed and laid
// out what it was given took 60 s and more; on a quiet machine the refusal
// shows within half a second of the key.
constexpr int kRefusedAtOnceMs = 5000;

// The program's resident memory in MB (VmRSS of /proc/<pid>/status), or -1.
long residentMbOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  }
  return -1;
}

TEST(ImportPaste, AHugePasteIsRefusedAtOnceAndTheProgramsMemoryComesBack) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // A desktop of its own first: the accessibility session, the program and
  // the clipboard's holder run there.
  ASSERT_TRUE(DesktopWindowManager::shared().running()) << DesktopWindowManager::shared().log();
  AccessibilitySession& a11y = AccessibilitySession::shared();
  StorageTestEnv env;
  SeededProgram program(env);
  ASSERT_TRUE(program.app) << program.process->output();
  const pid_t pid = program.process->pid();
  XInput input;
  ASSERT_TRUE(input) << "no XTEST on this display";
  ASSERT_TRUE(input.focusWindowOf(pid)) << program.process->output();

  ASSERT_TRUE(pressNamed(program.app, "Ajustes")) << accessibleTree(program.app);
  ASSERT_TRUE(pressNamed(program.app, "Importar configuración")) << accessibleTree(program.app);
  std::optional<AccessibleNode> field = program.app.waitFor("Importar configuración", "text", kPasteStepMs);
  ASSERT_TRUE(field) << accessibleTree(program.app);

  // A contacts file that would import, made 20 MB long by a filler field,
  // on the clipboard of another program.
  const fs::path copied = env.home.root() / "copiado.json";
  std::ofstream(copied) << "{\n  \"relleno\": \"" << std::string(20u * 1024 * 1024, 'x')
                        << "\",\n  \"format\": \"tavrin-connect/contacts\",\n  \"contacts\": [{"
                           "\"id\": \"ct-1\", \"name\": \"Ana\", \"number\": \"101\"}]\n}\n";
  PeerProcess holder({binaryDir() + "/bin/tavrin_clipboard_peer", copied.string()},
                     env.home.root().string(), "clipboard_peer.log", a11y.environment());
  ASSERT_TRUE(waitUntil([&] { return holder.output().find("holds") != std::string::npos; },
                        kPasteStepMs))
      << holder.output();

  // The field takes the keyboard, as after the operator's click in it.
  ASSERT_TRUE(input.click(*field));
  ASSERT_TRUE(waitUntil(
      [&] {
        field = program.app.findFresh("Importar configuración", "text");
        return field && field->focused();
      },
      kPasteStepMs, 50))
      << accessibleTree(program.app);
  const long before = residentMbOf(pid);
  ASSERT_GT(before, 0);

  const std::string refusal =
      "No se pudo pegar: el texto es demasiado grande para ser una copia de la configuración "
      "(tiene 20 MB; el máximo es 8 MB)";
  const auto refused = [&] { return program.app.findFresh(refusal, "label").has_value(); };
  ASSERT_TRUE(input.press("ctrl+v"));
  const auto pressed = std::chrono::steady_clock::now();
  EXPECT_TRUE(waitUntil(refused, kRefusedAtOnceMs, 20)) << "not refused at once";
  const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - pressed)
                          .count();
  ASSERT_TRUE(waitUntil(refused, 60000)) << accessibleTree(program.app);
  EXPECT_EQ(field->text(), "") << "nothing of it reached the field";

  // The window answers the next key at once.
  ASSERT_TRUE(input.press("a"));
  EXPECT_TRUE(waitUntil([&] { return field->text() == "a"; }, kRefusedAtOnceMs, 20))
      << "the key after the refusal waited; the field holds " << field->text().size()
      << " bytes";
  long now = -1;
  EXPECT_TRUE(waitUntil([&] { return (now = residentMbOf(pid)) <= before + 50; }, 5000))
      << "after the refusal: " << now << " MB, from " << before << " MB";
  const long afterRefusal = now;

  ASSERT_TRUE(pressNamed(program.app, "Cancelar"));
  ASSERT_TRUE(waitUntil(
      [&] { return !program.app.findFresh("Importar configuración", "text").has_value(); },
      kPasteStepMs))
      << accessibleTree(program.app);
  EXPECT_FALSE(program.app.findFresh("Qué importar del archivo:", "label").has_value())
      << "nothing is offered for import";
  EXPECT_TRUE(waitUntil([&] { return (now = residentMbOf(pid)) <= before + 50; }, 5000))
      << "after \"Cancelar\": " << now << " MB, from " << before << " MB";
  // The program gives back what GTK let go of a moment later: for the
  // record (not a measure of speed), how far it came down and how soon the
  // refusal was seen.
  waitUntil([&] { return (now = residentMbOf(pid)) <= before + 5; }, 4000);
  std::printf("refused seen after %lld ms; resident %ld MB before, %ld MB after the refusal, "
              "%ld MB after \"Cancelar\"\n",
              static_cast<long long>(tookMs), before, afterRefusal, now);

  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
  holder.stop(3000);
}

}  // namespace import_paste
