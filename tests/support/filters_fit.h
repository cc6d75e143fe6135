#pragma once
// The shell at a width, on one section, with its search and filter block
// opened, for the tests that the block fits a narrow pane (lines, history).
// Header only: only the test executables link the application.
//
//   struct MyFit : testing_support::FiltersFit {};
//   LinesScreen& screen = open<LinesScreen>(AppSection::lines, 640, std::nullopt);
//   openFilters(*findFirst<CollapsibleFilters>(screen));
#include <gtest/gtest.h>
#include <gtkmm/widget.h>

#include <memory>
#include <optional>

#include "platform/async/main_context.h"
#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"

namespace testing_support {

// The widget's box in root's coordinates.
inline Gdk::Rectangle boxIn(Gtk::Widget& w, Gtk::Widget& root) {
  int x = 0, y = 0;
  w.translate_coordinates(root, 0, 0, x, y);
  return Gdk::Rectangle(x, y, w.get_allocated_width(), w.get_allocated_height());
}

// A fake engine, a keyring in memory and one line "Recepción".
class FiltersFit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    useEngine(container, engine);
    useKeyringOnly(container, std::make_shared<tavrin::MemorySecretStore>());
    auto importing = container.notifier(tavrin::accountsProvider)
                         .import({lineModel("a", {.label = "Recepción"})}, {}, false);
    ASSERT_TRUE(awaitTask(importing).isSuccess());
    settleApp();
  }
  void TearDown() override {
    shell.reset();
    window.reset();
    settleApp();
    container.dispose();
    platform::drainMicrotasks();
  }
  // The shell in a window width x 720 (its profile, or the size's own) on
  // section, and the screen of type Screen it shows there.
  template <typename Screen>
  Screen& open(tavrin::AppSection section, int width, std::optional<VelkiraDeviceProfile> profile) {
    shell.reset();
    window = std::make_unique<UiWindow>(width, 720, profile);
    shell = std::make_unique<tavrin::MainNavigationShell>(container);
    window->show(*shell);
    shell->goTo(section);
    settleApp();
    window->settle();
    return *findFirst<Screen>(*shell, true);
  }
  // Opens a folded block, as the operator would to see the search.
  void openFilters(CollapsibleFilters& filters) {
    if (filters.collapsible() && !filters.expanded()) filters.toggle();
    settleApp();
    window->settle();
  }

  StorageTestEnv env;
  std::shared_ptr<FakeSipEngine> engine = std::make_shared<FakeSipEngine>();
  platform::state::Container container;
  std::unique_ptr<UiWindow> window;
  std::unique_ptr<tavrin::MainNavigationShell> shell;
};

}  // namespace testing_support
