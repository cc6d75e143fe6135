#pragma once
// The whole shell in a window on the fake engine, for the tests that work it
// by keys: the clock, the storage and the engine are made before the widgets
// and outlive them; the lines are the deriving test's own (its SetUp).
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/async/manual_clock.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/app_container.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace tavrin {

class ShellOnKeys : public ::testing::Test {
 protected:
  void TearDown() override {
    shell_.reset();
    window_.reset();
    platform::drainMicrotasks();
  }

  // The shell at the operator's window size and profile (a desktop's by
  // default, where the lists' searches stand open).
  MainNavigationShell& open(int w = 1280, int h = 720,
                            VelkiraDeviceProfile profile = VelkiraDeviceProfile::desktopLandscape) {
    window_ = std::make_unique<testing_support::UiWindow>(w, h, profile);
    shell_ = std::make_unique<MainNavigationShell>(container);
    window_->show(*shell_);
    settle();
    return *shell_;
  }
  void settle() {
    testing_support::settleApp();
    window_->settle();
  }
  Gtk::Widget* focus() { return window_->window().get_focus(); }
  std::size_t hangups() const { return engine->commandsOf("hangup").size(); }
  // A call of line "a" from 100, answered.
  SipCall connectedCall() {
    const SipCall call = engine->incomingCall("a", "sip:100@pbx");
    engine->connect(call.id);
    settle();
    return call;
  }
  std::shared_ptr<VelkiraStackController> stackOf(AppSection section) {
    return shell_->panelOf(section)->paneStack();
  }
  // The shown text field of that name (its caption label has it too).
  // Waits for it a moment: a list's search block may still be unfolding,
  // which runs on the clock.
  Gtk::Entry* shownEntry(Gtk::Widget& root, const std::string& name) {
    Gtk::Entry* found = nullptr;
    testing_support::runUntil(
        [&] {
          for (Gtk::Widget* w : testing_support::findAllByName(root, name)) {
            auto* entry = dynamic_cast<Gtk::Entry*>(w);
            if (entry && testing_support::isShown(*entry)) found = entry;
          }
          if (!found) clock.advance(50);
          return found != nullptr;
        },
        3000);
    return found;
  }
  Gtk::Button* shownButton(Gtk::Widget& root, const std::string& name) {
    for (Gtk::Widget* w : testing_support::findAllByName(root, name)) {
      if (auto* b = dynamic_cast<Gtk::Button*>(w); b && testing_support::isShown(*b)) return b;
    }
    return nullptr;
  }

  // Every timer and the time of day under the test's hand (the late answer
  // keys' second), made before the widgets and gone after them.
  platform::ManualClock clock;
  testing_support::StorageTestEnv env;
  std::shared_ptr<testing_support::FakeSipEngine> engine =
      std::make_shared<testing_support::FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<testing_support::UiWindow> window_;
  std::unique_ptr<MainNavigationShell> shell_;
};

}  // namespace tavrin
