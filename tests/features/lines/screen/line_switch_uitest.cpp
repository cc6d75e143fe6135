// A line's activity switch on the lines screen, worked every way an operator
// can (its accessible action as a screen reader runs it, a click, the Space
// key), with the desktop's animations off and on, and with the line's
// registration landing with the engine's answer, after it or before it: one
// activation turns the line on or off once, the switch moves once (never
// back to the line's old state while the change is on its way), and the
// switch, the engine and the stored line agree on where it ends.
#include <gtest/gtest.h>

#include <atk/atk.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/main_context.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/lines/widgets/line_row.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/shell/presentation/shell_model.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {
namespace {

using namespace testing_support;

enum class SwitchWay { accessibleAction, click, space };

// When the engine tells the line's new registration: with its answer to the
// command (as the fake engine does by itself), after it, or before it.
enum class Landing { withAnswer, afterAnswer, beforeAnswer };

const char* wayName(SwitchWay way) {
  switch (way) {
    case SwitchWay::accessibleAction:
      return "accessible action";
    case SwitchWay::click:
      return "click";
    case SwitchWay::space:
      break;
  }
  return "Space";
}

class LineSwitchInShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, keyring);
    awaitTask(container.notifier(callHistoryProvider).firstLoad());
  }
  void TearDown() override {
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    shell.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }

  LinesScreen& open(UiWindow& window) {
    shell = std::make_unique<MainNavigationShell>(container);
    window.show(*shell);
    shell->goTo(AppSection::lines);
    window.settle();
    settleApp();
    window.settle();
    LinesScreen* screen = findFirst<LinesScreen>(window.window(), true);
    EXPECT_NE(screen, nullptr);
    return *screen;
  }
  Gtk::Switch* switchOf(LinesScreen& screen, const std::string& title) {
    for (LineRow* r : findAll<LineRow>(screen)) {
      if (r->view().title != title) continue;
      std::vector<Gtk::Switch*> all = findAll<Gtk::Switch>(*r);
      return all.empty() ? nullptr : all.front();
    }
    return nullptr;
  }
  std::optional<bool> storedOn(const std::string& id) {
    for (const SipAccountModel& m : container.read(accountsProvider)) {
      if (m.account().id == id) return m.autoRegister();
    }
    return std::nullopt;
  }

  StorageTestEnv env;
  std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<MainNavigationShell> shell;
};

void work(Gtk::Switch& sw, SwitchWay way) {
  switch (way) {
    case SwitchWay::accessibleAction: {
      AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(sw.gobj()));
      ASSERT_TRUE(ATK_IS_ACTION(accessible));
      ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(accessible)), 1);
      ASSERT_TRUE(atk_action_do_action(ATK_ACTION(accessible), 0));
      break;
    }
    case SwitchWay::click:
      scrollIntoView(sw);
      click(sw);
      break;
    case SwitchWay::space:
      sw.grab_focus();
      pressKey(sw, GDK_KEY_space);
      break;
  }
}

TEST_F(LineSwitchInShell, OneActivationTurnsTheLineOnOrOffOnceWhicheverWayItIsWorked) {
  struct Case {
    SwitchWay way;
    bool animations;
    Landing landing;
  };
  const std::vector<Case> cases = {
      {SwitchWay::accessibleAction, false, Landing::withAnswer},
      {SwitchWay::click, false, Landing::withAnswer},
      {SwitchWay::space, false, Landing::withAnswer},
      {SwitchWay::accessibleAction, true, Landing::withAnswer},
      {SwitchWay::click, true, Landing::withAnswer},
      {SwitchWay::space, true, Landing::withAnswer},
      {SwitchWay::accessibleAction, false, Landing::afterAnswer},
      {SwitchWay::click, false, Landing::afterAnswer},
      {SwitchWay::space, false, Landing::afterAnswer},
      {SwitchWay::accessibleAction, false, Landing::beforeAnswer},
      {SwitchWay::click, false, Landing::beforeAnswer},
      {SwitchWay::space, false, Landing::beforeAnswer},
  };
  std::vector<SipAccountModel> lines;
  std::map<std::string, std::string> passwords;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string id = "l" + std::to_string(i);
    lines.push_back(lineModel(id, {.label = "Línea " + std::to_string(i)}));
    passwords[id] = "pw";
  }
  ASSERT_TRUE(awaitTask(container.notifier(accountsProvider)
                            .import(std::move(lines), std::move(passwords), false))
                  .isSuccess());
  settleApp();
  UiWindow window(1920, 1080);
  LinesScreen& screen = open(window);
  const auto settleAll = [&] {
    for (int i = 0; i < 2; ++i) {
      settleApp();
      window.settle();
    }
  };

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string id = "l" + std::to_string(i);
    const std::string title = "Línea " + std::to_string(i);
    SCOPED_TRACE(std::string(wayName(c.way)) + (c.animations ? ", animations on" : "") +
                 (c.landing == Landing::afterAnswer    ? ", registration after the answer"
                  : c.landing == Landing::beforeAnswer ? ", registration before the answer"
                                                       : ""));
    Gtk::Settings::get_default()->property_gtk_enable_animations() = c.animations;
    engine->autoRegister = c.landing == Landing::withAnswer;
    Gtk::Switch* sw = switchOf(screen, title);
    ASSERT_NE(sw, nullptr);
    ASSERT_FALSE(sw->get_active()) << "stored off";
    ASSERT_EQ(storedOn(id), false);
    std::vector<bool> seen;
    sigc::connection watch =
        sw->property_active().signal_changed().connect([&] { seen.push_back(sw->get_active()); });
    for (bool on : {true, false}) {
      const std::size_t registers = engine->commandsOf("registerAccount").size();
      const std::size_t unregisters = engine->commandsOf("unregister").size();
      seen.clear();
      const RegistrationState landed =
          on ? RegistrationState::registered() : RegistrationState::unregistered();
      std::optional<platform::Completer<void>> answer;
      if (c.landing == Landing::beforeAnswer) {
        answer = engine->pauseNext(on ? "registerAccount" : "unregister");
      }
      work(*sw, c.way);
      // With animations the switch slides first and moves at the end.
      EXPECT_TRUE(runUntil([&] { return sw->get_active() == on; }, 3000));
      settleAll();
      if (c.landing == Landing::afterAnswer && on) {
        engine->setRegistration(id, RegistrationState::registering());
        settleAll();
        engine->setRegistration(id, landed);
      } else if (c.landing == Landing::beforeAnswer) {
        engine->setRegistration(id, landed);
        settleAll();
        answer->complete();
      }
      settleAll();
      std::string history;
      for (bool b : seen) history += b ? "on " : "off ";
      EXPECT_EQ(engine->commandsOf("registerAccount").size() - registers, on ? 1u : 0u)
          << "switched " << (on ? "on" : "off") << "; the switch went " << history;
      EXPECT_EQ(engine->commandsOf("unregister").size() - unregisters, on ? 0u : 1u)
          << "switched " << (on ? "on" : "off") << "; the switch went " << history;
      EXPECT_EQ(sw->get_active(), on) << "the switch went " << history;
      EXPECT_EQ(storedOn(id), on);
      EXPECT_EQ(engine->accounts().count(id), on ? 1u : 0u);
      EXPECT_EQ(accessibleName(*sw), on ? "Activa: desactivar" : "Inactiva: activar");
      // Moved once, to where the operator put it: never back to the line's
      // old state while the change was on its way (a screen reader would
      // announce it, and the operator flick it again).
      EXPECT_EQ(history, on ? "on " : "off ");
    }
    watch.disconnect();
  }
}

}  // namespace
}  // namespace tavrin
