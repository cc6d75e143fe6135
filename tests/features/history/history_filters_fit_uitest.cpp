// The history screen's search and filter block at 640 px: its trailing
// controls wrap onto another line instead of forcing the pane wider or
// clipping, each control inside the screen; pictures at 640 and 1280 with the
// filters open.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/history/data/call_history_notifier.h"
#include "src/features/history/widgets/history_screen.h"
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

// A button whose label reads text (a chip named by its label only).
Gtk::Widget* findButtonLabelled(Gtk::Widget& root, const std::string& text) {
  // Searches by the visible text, then climbs through the parents to the nearest button, so the
  // box measured is the whole chip and not just its text.
  Gtk::Label* label = findLabel(root, text);
  for (Gtk::Widget* w = label; w; w = w->get_parent()) {
    if (dynamic_cast<Gtk::Button*>(w)) return w;
  }
  // Without an enclosing button the label itself is returned, or null when there is no such label.
  return label;
}

// Adds three missed calls to the shared filter fixture, so the screen has rows to show and entries
// to mark as read or clear.
class HistoryFiltersFit : public FiltersFit {
 protected:
  void SetUp() override {
    FiltersFit::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the code below would go on with a half-prepared fixture.
    if (HasFatalFailure()) return;
    // A few calls on the line.
    const std::string line = container.read(accountsProvider).front().account().id;
    // Each call starts one minute further back than the one before, 60,000,000 microseconds per
    // step, and has its own id and user: "call-1" from 201 up to "call-3" from 203.
    for (int i = 1; i <= 3; ++i) {
      const auto start = VelkiraDateTime::fromMicrosecondsSinceEpoch(
          VelkiraDateTime::now().microsecondsSinceEpoch() - std::int64_t(i) * 60'000'000);
      const std::string user = "20" + std::to_string(i);
      awaitTask(container.notifier(callHistoryProvider)
                    .add(CallLogEntry(CallLogEntry::makeId("call-" + std::to_string(i), start),
                                      line, CallDirection::incoming, CallOutcome::missed,
                                      "sip:" + user + "@pbx", user, std::nullopt, start, 0,
                                      std::nullopt, std::nullopt, start, start)));
    }
    settleApp();
  }
  // Fixes the screen type and section for the base class; a profile of nullopt leaves the choice
  // to the window's size.
  HistoryScreen& open(int width, std::optional<VelkiraDeviceProfile> profile) {
    return FiltersFit::open<HistoryScreen>(AppSection::history, width, profile);
  }
};

TEST_F(HistoryFiltersFit, At640EveryControlStandsInsideTheScreen) {
  // The same width is tried with the desktop profile forced and with none given, since the two may
  // lay the block out differently.
  const struct {
    const char* what;
    std::optional<VelkiraDeviceProfile> profile;
  } cases[] = {
      {"desktop", VelkiraDeviceProfile::desktopLandscape},
      {"this size's own profile", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryScreen& screen = open(640, c.profile);
    auto* filters = findFirst<CollapsibleFilters>(screen);
    ASSERT_NE(filters, nullptr);
    // The filters must be open before anything is measured, because the controls checked below
    // belong to the opened block.
    openFilters(*filters);
    EXPECT_LE(screen.get_allocated_width(), 640) << "the block forces the screen wider";
    // The screen's box is taken relative to itself, so it shares the coordinates of the control
    // boxes and edges can be compared directly.
    const Gdk::Rectangle pane = boxIn(screen, screen);
    // Counts the controls really measured. Since an absent one is skipped, the loop alone would
    // pass even if none were found; at least three of the four names must turn up.
    int found = 0;
    for (const char* name : {"Mostrar detalles", "Filtrar por línea", "Marcar todas como leídas",
                             "Borrar todo el historial"}) {
      SCOPED_TRACE(name);
      Gtk::Widget* control = findByName(screen, name);
      if (!control) continue;  // the line menu shows with more than one line
      ++found;
      const Gdk::Rectangle box = boxIn(*control, screen);
      EXPECT_GE(box.get_x(), pane.get_x());
      EXPECT_LE(box.get_x() + box.get_width(), pane.get_x() + pane.get_width());
      // A control squeezed to no width would pass both edge checks, so it must also take up some
      // room.
      EXPECT_GT(box.get_width(), 0);
    }
    EXPECT_GE(found, 3);
    // The view chips under the field wrap too: none cut off.
    for (const char* chip :
         {"Todas", "No vistas", "Con mensaje", "Atendidas", "Perdidas", "Rechazadas", "Fallidas"}) {
      SCOPED_TRACE(chip);
      Gtk::Widget* control = findByName(screen, chip);
      // Falls back to the label text for chips that have no name of their own.
      if (!control) control = findButtonLabelled(screen, chip);
      ASSERT_NE(control, nullptr);
      const Gdk::Rectangle box = boxIn(*control, screen);
      EXPECT_GE(box.get_x(), pane.get_x());
      EXPECT_LE(box.get_x() + box.get_width(), pane.get_x() + pane.get_width());
    }
    Gtk::Widget* search = findByName(screen, HistoryScreenModel::kSearchHint);
    ASSERT_NE(search, nullptr);
    EXPECT_LE(boxIn(*search, screen).get_x() + search->get_allocated_width(), pane.get_width());
  }
}

TEST_F(HistoryFiltersFit, PicturesWithTheFiltersOpen) {
  for (int width : {640, 1280}) {
    HistoryScreen& screen = open(width, VelkiraDeviceProfile::desktopLandscape);
    openFilters(*findFirst<CollapsibleFilters>(screen));
    // The width goes into the picture's name, so the two runs do not overwrite each other:
    // "history_filters_640x720" and "history_filters_1280x720".
    writePng(window->window(), "history_filters_" + std::to_string(width) + "x720");
  }
}

}  // namespace
}  // namespace tavrin
