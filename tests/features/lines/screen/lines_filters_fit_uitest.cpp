// The lines screen's search and filter block at 640 px: its trailing
// controls wrap onto another line instead of forcing the pane wider or
// clipping, each control inside the screen; pictures at 640 and 1280 with the
// filters open. The block follows the window's size at once (a maximise from
// a tablet's size to a desktop's) and starts folded on every visit.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/contacts/presentation/contacts_screen_model.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/presentation/history_screen_model.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/shell/widgets/main_navigation_shell.h"
#include "tests/support/app_container.h"
#include "tests/support/fake_sip_engine.h"
#include "tests/support/filters_fit.h"
#include "tests/support/run_loop.h"
#include "tests/support/test_lines.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"

namespace tavrin {
namespace {

using namespace testing_support;

class LinesFiltersFit : public FiltersFit {
 protected:
  LinesScreen& open(int width, std::optional<VelkiraDeviceProfile> profile) {
    return FiltersFit::open<LinesScreen>(AppSection::lines, width, profile);
  }
};

TEST_F(LinesFiltersFit, At640EveryControlStandsInsideTheScreen) {
  const struct {
    const char* what;
    std::optional<VelkiraDeviceProfile> profile;
  } cases[] = {
      {"desktop", VelkiraDeviceProfile::desktopLandscape},
      {"this size's own profile", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinesScreen& screen = open(640, c.profile);
    auto* filters = findFirst<CollapsibleFilters>(screen);
    ASSERT_NE(filters, nullptr);
    openFilters(*filters);
    EXPECT_LE(screen.get_allocated_width(), 640) << "the block forces the screen wider";
    const Gdk::Rectangle pane = boxIn(screen, screen);
    for (const char* name : {"Mostrar detalles", "Ordenar", "Centrales", "Línea"}) {
      SCOPED_TRACE(name);
      Gtk::Widget* control = findByName(screen, name);
      ASSERT_NE(control, nullptr);
      const Gdk::Rectangle box = boxIn(*control, screen);
      EXPECT_GE(box.get_x(), pane.get_x());
      EXPECT_LE(box.get_x() + box.get_width(), pane.get_x() + pane.get_width());
      EXPECT_GT(box.get_width(), 0);
    }
    Gtk::Widget* search = findByName(screen, LinesScreenModel::kSearchHint);
    ASSERT_NE(search, nullptr);
    EXPECT_LE(boxIn(*search, screen).get_x() + search->get_allocated_width(), pane.get_width());
  }
}

TEST_F(LinesFiltersFit, PicturesWithTheFiltersOpen) {
  for (int width : {640, 1280}) {
    LinesScreen& screen = open(width, VelkiraDeviceProfile::desktopLandscape);
    openFilters(*findFirst<CollapsibleFilters>(screen));
    writePng(window->window(), "lines_filters_" + std::to_string(width) + "x720");
  }
}

// Whether the operator sees the widget now: mapped, with room on screen.
bool linesFitShows(Gtk::Widget* w) {
  return w && w->get_mapped() && w->get_allocated_width() > 1 && w->get_allocated_height() > 1;
}

// Maximised from 1280 x 720 (a tablet: the search folded behind "Buscar y
// filtrar") to 1920 x 1080 (a desktop: always open), the section shows the
// desktop's block at once, without being left; and back again.
TEST_F(LinesFiltersFit, TheBlockFollowsTheWindowWithoutLeavingTheSection) {
  const struct {
    AppSection section;
    const char* search;
  } cases[] = {
      {AppSection::lines, LinesScreenModel::kSearchHint},
      {AppSection::contacts, ContactsScreenModel::kSearchHint},
      {AppSection::history, HistoryScreenModel::kSearchHint},
  };
  // One call, so that the history shows its block.
  const std::string line = container.read(accountsProvider).front().account().id;
  const auto start = VelkiraDateTime::now();
  awaitTask(container.notifier(callHistoryProvider)
                .add(CallLogEntry(CallLogEntry::makeId("call-1", start), line,
                                  CallDirection::incoming, CallOutcome::missed, "sip:201@pbx",
                                  "201", std::nullopt, start, 0, std::nullopt, std::nullopt, start,
                                  start)));
  settleApp();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    open(1280, std::nullopt);
    shell->goTo(c.section);
    settleApp();
    window->settle();
    auto* filters = findFirst<CollapsibleFilters>(*shell, true);
    ASSERT_NE(filters, nullptr);
    ASSERT_TRUE(filters->collapsible()) << "1280 x 720 is a tablet's window";
    EXPECT_TRUE(linesFitShows(&filters->toggleButton()));
    EXPECT_FALSE(linesFitShows(findByName(*shell, c.search)));

    window->resize(1920, 1080);
    settleApp();
    window->settle();
    EXPECT_EQ(shell->currentSection(), c.section);
    EXPECT_EQ(findFirst<CollapsibleFilters>(*shell, true), filters) << "the same block";
    EXPECT_FALSE(filters->collapsible()) << "1920 x 1080 is a desktop's window";
    EXPECT_FALSE(linesFitShows(&filters->toggleButton())) << "a desktop has no toggle";
    EXPECT_TRUE(linesFitShows(findByName(*shell, c.search))) << "the search shows at once";
    if (c.section == AppSection::lines) writePng(window->window(), "lines_resized_to_1920x1080");

    window->resize(1280, 720);
    settleApp();
    window->settle();
    EXPECT_TRUE(filters->collapsible());
    EXPECT_TRUE(linesFitShows(&filters->toggleButton()));
  }
}

// The search opened on one visit is folded again on the next: a collapsible
// block starts folded each time its screen comes into view.
TEST_F(LinesFiltersFit, TheBlockStartsFoldedOnEveryVisit) {
  LinesScreen& screen = open(1280, std::nullopt);
  auto* filters = findFirst<CollapsibleFilters>(screen);
  ASSERT_NE(filters, nullptr);
  ASSERT_TRUE(filters->collapsible());
  openFilters(*filters);
  ASSERT_TRUE(filters->expanded());
  ASSERT_TRUE(linesFitShows(findByName(screen, LinesScreenModel::kSearchHint)));

  shell->goTo(AppSection::contacts);
  settleApp();
  window->settle();
  shell->goTo(AppSection::lines);
  settleApp();
  window->settle();
  ASSERT_EQ(findFirst<CollapsibleFilters>(*shell, true), filters) << "the same screen, kept";
  EXPECT_FALSE(filters->expanded());
  EXPECT_EQ(filters->toggleButton().get_tooltip_text(), CollapsibleFilters::kExpandTooltip);
  EXPECT_FALSE(linesFitShows(findByName(screen, LinesScreenModel::kSearchHint)));
}

}  // namespace
}  // namespace tavrin
