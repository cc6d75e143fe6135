// A line's activity switch on the lines screen of the real program, worked
// through its accessible action as a screen reader does. A line stored off
// is switched on: kamailio takes its REGISTER, the switch goes on once and
// stays on, and the next start registers the line (it was stored on, not
// toggled back off). Switched off, kamailio loses the binding and the switch
// goes off once and stays off.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e/accessibility_session.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace {

using namespace testing_support;

constexpr const char* kLineSwitchOff = "Inactiva: activar";
constexpr const char* kLineSwitchOn = "Activa: desactivar";

// The checked states the program announces for one object, "on off ...",
// as a screen reader hears them.
class CheckedAnnouncements {
 public:
  explicit CheckedAnnouncements(const AccessibleNode& node)
      : object_(key(node.get())),
        listener_(atspi_event_listener_new(&CheckedAnnouncements::heard, this, nullptr)) {
    atspi_event_listener_register(listener_, "object:state-changed:checked", nullptr);
  }
  ~CheckedAnnouncements() {
    atspi_event_listener_deregister(listener_, "object:state-changed:checked", nullptr);
    g_object_unref(listener_);
  }
  CheckedAnnouncements(const CheckedAnnouncements&) = delete;
  CheckedAnnouncements& operator=(const CheckedAnnouncements&) = delete;

  // Lets the events that arrived reach heard().
  void take() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  const std::string& said() const { return said_; }

 private:
  static void heard(AtspiEvent* event, void* data) {
    auto* self = static_cast<CheckedAnnouncements*>(data);
    if (event->source && key(event->source) == self->object_) {
      self->said_ += event->detail1 ? "on " : "off ";
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }
  // The object's program (its bus name) and its path there.
  static std::string key(AtspiAccessible* object) {
    const AtspiObject* o = ATSPI_OBJECT(object);
    return std::string(o->app && o->app->bus_name ? o->app->bus_name : "") + " " +
           (o->path ? o->path : "");
  }
  std::string object_;
  AtspiEventListener* listener_;
  std::string said_;
};

std::unique_ptr<SeededProgram> openLines(const StorageTestEnv& env, const std::string& log) {
  auto program = std::make_unique<SeededProgram>(env, log);
  if (!program->app) return program;
  auto section = program->app.waitFor("Líneas", "push button", 15000);
  if (section) section->activate();
  return program;
}

TEST(LineSwitchOnTheProgram, ItsAccessibleActionTurnsTheLineOnAndOffAtKamailioOnce) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  AccessibilitySession::shared();
  Kamailio kamailio("secreto");
  ASSERT_TRUE(kamailio.waitReady());
  StorageTestEnv env;
  storeLines(env, kamailio, {"ana"}, "secreto", /*registerAtStart=*/false);
  const auto bound = [&] { return engine_test::bindingsOf(kamailio, "acc-ana"); };

  // Works the switch named from once, through its accessible action, and
  // follows the line until kamailio holds the bindings asked for; then the
  // switch must have gone there once, and the line stay there.
  const auto flip = [&](const AccessibleNode& app, const char* from, const char* to, int wanted) {
    auto sw = app.waitFor(from, "toggle button", 15000);
    ASSERT_TRUE(sw) << accessibleTree(app);
    ASSERT_EQ(sw->checked(), wanted == 0);
    CheckedAnnouncements heard(*sw);
    ASSERT_TRUE(sw->activate());
    EXPECT_TRUE(waitUntil(
        [&] {
          heard.take();
          return bound() == wanted;
        },
        20000, 50))
        << kamailio.rpc("ul.dump");
    auto now = app.waitFor(to, "toggle button", 10000);
    ASSERT_TRUE(now) << accessibleTree(app);
    EXPECT_EQ(now->checked(), wanted == 1);
    // A second toggle, or the switch set back to the line's old state
    // while the change was on its way, would show here.
    EXPECT_FALSE(waitUntil(
        [&] {
          heard.take();
          return bound() != wanted;
        },
        2000, 100))
        << kamailio.rpc("ul.dump");
    heard.take();
    // Once there, never anywhere else. (A late announcement of the start,
    // from before the operator's flick, may come first.)
    const std::string there = wanted == 1 ? "on " : "off ";
    const std::size_t at = heard.said().find(there);
    ASSERT_NE(at, std::string::npos) << heard.said();
    EXPECT_EQ(heard.said().substr(at), there) << "the switch was announced " << heard.said();
    EXPECT_TRUE(app.findFresh(to, "toggle button")) << accessibleTree(app);
  };

  {
    std::unique_ptr<SeededProgram> program = openLines(env, "first.log");
    ASSERT_TRUE(program->app) << program->process->output();
    ASSERT_TRUE(program->app.waitFor(kLineSwitchOff, "toggle button", 15000))
        << accessibleTree(program->app);
    ASSERT_EQ(bound(), 0) << "stored off: not registered";
    flip(program->app, kLineSwitchOff, kLineSwitchOn, 1);
    EXPECT_TRUE(program->process->running()) << program->process->output();
    program->process->stop(6000);
  }
  if (HasFatalFailure()) return;

  // Stored on: the next start registers it by itself.
  std::unique_ptr<SeededProgram> program = openLines(env, "second.log");
  ASSERT_TRUE(program->app) << program->process->output();
  ASSERT_TRUE(program->app.waitFor(kLineSwitchOn, "toggle button", 20000))
      << "the line switched on was stored to register at start\n"
      << accessibleTree(program->app);
  ASSERT_TRUE(waitUntil([&] { return bound() == 1; }, 20000, 200)) << kamailio.rpc("ul.dump");
  flip(program->app, kLineSwitchOn, kLineSwitchOff, 0);
  EXPECT_TRUE(program->process->running()) << program->process->output();
  program->process->stop(6000);
}

}  // namespace
