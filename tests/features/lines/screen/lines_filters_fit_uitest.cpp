// The lines screen's search and filter block at 640 px: its trailing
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

}  // namespace
}  // namespace tavrin
