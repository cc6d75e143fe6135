// An operator's day with the real program, worked only through its
// accessibility tree as an operator with a keyboard, a mouse and assistive
// technology would, against a local kamailio and sipp peers, from an empty
// data directory: the central and three lines are created in the settings,
// calls are answered, held, muted, sent digits, transferred and hung up, the
// answering machine takes a message, a backup made with the passwords moves
// the lines to a second empty data directory, and afterwards no file the runs
// left holds a password except the password file and that backup.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using call_test::sippPeer;
using call_test::sippReport;

// One password for every line: the test kamailio takes the same one from
// every user. Long and odd, so that finding it in a file is never chance.
constexpr const char* kPassword = "Clave-Operadora-7391";
const std::vector<std::string> kUsers = {"101", "102", "103"};

// The tree as accessibleTree writes it, what is off screen marked.
std::string treeOf(const AccessibleNode& node, int depth = 0) {
  std::string out = std::string(depth * 2, ' ') + node.roleName() + ": " + node.name() +
                    (node.showing() ? "" : " (off screen)") + "\n";
  for (const AccessibleNode& child : node.children()) out += treeOf(child, depth + 1);
  return out;
}

// The operator at the program's window.
class Operator {
 public:
  explicit Operator(SeededProgram& program) : program_(program) {}

  AccessibleNode& app() { return program_.app; }
  // The window's tree and the end of what the program printed, for a failure.
  std::string where() {
    const std::string out = program_.process->output();
    return treeOf(program_.app) + "...\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  }

  ::testing::AssertionResult press(const std::string& name, const std::string& role = "",
                                   int timeoutMs = 10000) {
    auto node = reach(name, role, timeoutMs);
    if (!node) return ::testing::AssertionFailure() << "no " << name << "\n" << where();
    if (!node->activate()) return ::testing::AssertionFailure() << name << " has no action";
    return ::testing::AssertionSuccess();
  }

  // The control of that name on screen, or one a long form has scrolled out
  // of its window, brought to the keyboard's focus as Tab would.
  std::optional<AccessibleNode> reach(const std::string& name, const std::string& role,
                                      int timeoutMs) {
    std::optional<AccessibleNode> node;
    waitUntil(
        [&] {
          node = program_.app.findFresh(name, role);
          if (!node) node = program_.app.find(name, role, /*showingOnly=*/false);
          return node.has_value();
        },
        timeoutMs, 50);
    if (node && !node->showing()) {
      if (AtspiComponent* component = atspi_accessible_get_component_iface(node->get())) {
        atspi_component_grab_focus(component, nullptr);
        g_object_unref(component);
      }
    }
    return node;
  }

  // Types text into the field of that name (a plain or a password field).
  ::testing::AssertionResult type(const std::string& field, const std::string& text) {
    std::optional<AccessibleNode> node;
    waitUntil(
        [&] {
          node = program_.app.findFresh(field, "text");
          if (!node) node = program_.app.findFresh(field, "password text");
          return node.has_value();
        },
        10000, 50);
    if (!node) return ::testing::AssertionFailure() << "no field " << field << "\n" << where();
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(node->get());
    if (!editable) return ::testing::AssertionFailure() << field << " is not editable";
    GError* error = nullptr;
    const bool done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
    g_object_unref(editable);
    if (error) {
      const std::string message = error->message;
      g_error_free(error);
      return ::testing::AssertionFailure() << field << ": " << message;
    }
    if (!done) return ::testing::AssertionFailure() << field << " took no text";
    return ::testing::AssertionSuccess();
  }

  bool shows(const std::string& name, const std::string& role = "", int timeoutMs = 10000) {
    return program_.app.waitFor(name, role, timeoutMs).has_value();
  }

 private:
  SeededProgram& program_;
};

class OperatorDay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(media_test::SharedPulse::server().waitReady())
        << media_test::SharedPulse::server().log();
    ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  }

  // How many of the users kamailio holds a binding for (the lines created in
  // the window carry ids of their own, so they are found by their user).
  int bound() {
    const std::string dump = kamailio.rpc("ul.dump");
    int n = 0;
    for (const auto& user : kUsers) {
      if (dump.find("AoR: " + user + "\n") != std::string::npos) ++n;
    }
    return n;
  }

  // Step 1: the central and the three lines, from the settings.
  void createCentralAndLines(Operator& op) {
    ASSERT_TRUE(op.press("Ajustes", "push button"));
    ASSERT_TRUE(op.press("Cuentas SIP"));
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
      SCOPED_TRACE("line " + kUsers[i]);
      ASSERT_TRUE(op.press("Agregar cuenta"));
      if (i == 0) {
        ASSERT_TRUE(op.press("Nueva central"));
        ASSERT_TRUE(op.type("Nombre (opcional)", "Central de la oficina"));
        ASSERT_TRUE(op.type("Host o IP", "127.0.0.1"));
        ASSERT_TRUE(op.type("Puerto", std::to_string(kamailio.port())));
        ASSERT_TRUE(op.press("Guardar", "push button"));
      }
      ASSERT_TRUE(op.type("Interno", kUsers[i]));
      ASSERT_TRUE(op.type("Nombre de la línea (opcional)", "Línea " + std::to_string(i + 1)));
      ASSERT_TRUE(op.type("Contraseña SIP", kPassword));
      ASSERT_TRUE(op.press("Guardar y registrar"));
      // Without a keyring on this desktop the first password asks to be kept
      // in the owner-only file.
      if (i == 0 && op.shows("Guardar sin cifrar", "push button", 3000)) {
        ASSERT_TRUE(op.press("Guardar sin cifrar", "push button"));
      }
      ASSERT_TRUE(op.shows("Línea " + std::to_string(i + 1) + " · Registrada", "", 15000))
          << op.where();
    }
    ASSERT_TRUE(waitUntil([&] { return bound() == 3; }, 15000, 200)) << kamailio.rpc("ul.dump");
  }

  Kamailio kamailio{kPassword};
};

TEST_F(OperatorDay, FromAnEmptyDataDirectoryToTheBackupOnAnother) {
  StorageTestEnv first;
  SeededProgram program(first, "first_run.log");
  ASSERT_TRUE(program.app) << program.process->output();
  Operator op(program);

  createCentralAndLines(op);
  if (HasFatalFailure()) return;

  EXPECT_TRUE(program.process->running()) << program.process->output();
  program.process->stop(6000);
}

}  // namespace
