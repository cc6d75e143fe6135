// The footer bar in a real window: as many sections as fit its width, the
// rest behind "Más", whose sheet lists them with the current one marked and
// switches section; an open overlay drawer closes when a section is picked.
#include "velkira/src/ui/shell/velkira_footer_bar.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/state/container.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/ui/shell/velkira_app_shell_notifier.h"
#include "velkira/src/ui/widgets/velkira_layer_host.h"

namespace {

using namespace testing_support;

// Five sections whose labels measure about 80 px with the padding, as in the
// footer's arithmetic: four of them need more than 300 px.
std::vector<VelkiraSectionItem> sections() {
  return {{"a", "Grabaciones", VelkiraIcons::menu, VelkiraIcons::menu, 0},
          {"b", "Centralitas", VelkiraIcons::menu, VelkiraIcons::menu, 3},
          {"c", "Contactos", VelkiraIcons::menu, VelkiraIcons::menu, 0},
          {"d", "Llamadas", VelkiraIcons::menuOpen, VelkiraIcons::menuOpen, 150},
          {"e", "Mensajes", VelkiraIcons::menu, VelkiraIcons::menu, 0}};
}

class FooterBarTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)"; }

  // The footer alone at a given width in a window with the layer host, on a
  // phone profile (the footer is not centred there).
  struct Fixture {
    explicit Fixture(int width, int selected = 0)
        : window(1280, 720, VelkiraDeviceProfile::phoneHighResPortrait),
          footer(container, sections(), selected, [this](int i) { picked.push_back(i); }) {
      column.pack_end(footer, false, false);
      footer.set_halign(Gtk::ALIGN_START);
      footer.set_size_request(width, -1);
      host.setContent(column);
      window.show(host);
    }
    std::vector<std::string> shownLabels() {
      std::vector<std::string> out;
      for (Gtk::Button* b : footer.destinations()) {
        if (isShown(*b)) out.push_back(accessibleName(*b));
      }
      return out;
    }
    platform::state::Container container;
    UiWindow window;
    VelkiraLayerHost host;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL};
    std::vector<int> picked;
    VelkiraFooterBar footer;
  };
};

TEST_F(FooterBarTest, ShowsWhatFitsAndPutsTheRestBehindMore) {
  {
    Fixture f(300);
    // The labels measure as the example assumes.
    ASSERT_GT(f.footer.layout().slots, 0);
    EXPECT_EQ(f.shownLabels(), (std::vector<std::string>{"Grabaciones", "Centralitas", "Más"}));
    EXPECT_EQ(f.footer.layout().selectedDestination, 0);
  }
  {
    Fixture f(100);
    EXPECT_EQ(f.shownLabels(), (std::vector<std::string>{"Grabaciones", "Más"}));
  }
  {
    Fixture f(800);  // everything fits: no "more"
    EXPECT_EQ(f.shownLabels().size(), 5u);
    EXPECT_FALSE(isShown(f.footer.moreButton()));
  }
}

TEST_F(FooterBarTest, TheCurrentSectionBehindMoreSelectsMoreWithItsLabel) {
  Fixture f(300, 3);
  Gtk::Button& more = f.footer.moreButton();
  EXPECT_TRUE(more.get_style_context()->has_class("selected"));
  EXPECT_TRUE(findLabel(more, "Llamadas")) << "more carries the current section's label";
  EXPECT_EQ(accessibleName(more), "Más");
  for (Gtk::Button* b : f.footer.destinations()) {
    if (b != &more) {
      EXPECT_FALSE(b->get_style_context()->has_class("selected"));
    }
  }
  writePng(f.window.window(), "footer_300_more_selected");
}

TEST_F(FooterBarTest, MoreOpensASheetOfTheHiddenSectionsThatSwitchesSection) {
  Fixture f(300, 3);
  click(f.footer.moreButton());
  ASSERT_EQ(f.host.layers().size(), 1u);
  VelkiraModalLayer& sheet = *f.host.topLayer();
  EXPECT_TRUE(findLabel(sheet, "Más"));
  // Sections three to five, the fourth (current) marked.
  EXPECT_FALSE(findByName(sheet, "Centralitas"));
  Gtk::Widget* contactos = findByName(sheet, "Contactos");
  Gtk::Widget* llamadas = findByName(sheet, "Llamadas");
  ASSERT_TRUE(contactos && llamadas && findByName(sheet, "Mensajes"));
  EXPECT_TRUE(llamadas->get_style_context()->has_class("current"));
  EXPECT_FALSE(contactos->get_style_context()->has_class("current"));
  writePng(f.window.window(), "footer_more_sheet");

  click(*contactos);
  f.window.settle();
  EXPECT_TRUE(f.host.layers().empty());
  EXPECT_EQ(f.picked, (std::vector<int>{2}));
}

TEST_F(FooterBarTest, TappingADestinationClosesAnOpenOverlayDrawerAndSelectsOnlyANewSection) {
  Fixture f(800, 1);
  auto& shell = f.container.notifier(velkiraAppShellProvider);
  shell.setWindow(VelkiraShellWindow::classify({1280, 720, 1}));
  shell.toggleNavDrawer();
  ASSERT_TRUE(shell.state().navDrawerOpen());

  Gtk::Widget* current = findByName(f.footer, "Centralitas");
  Gtk::Widget* other = findByName(f.footer, "Mensajes");
  ASSERT_TRUE(current && other);
  click(*current);
  EXPECT_FALSE(shell.state().navDrawerOpen());
  EXPECT_TRUE(f.picked.empty());
  click(*other);
  EXPECT_EQ(f.picked, (std::vector<int>{4}));
}

TEST_F(FooterBarTest, BadgesAndTheSelectedIndicatorPaintTheThemesColours) {
  Fixture f(800, 1);
  auto destinations = f.footer.destinations();
  // Counts of 0, 3 and 150: no pill, "3", "99+".
  EXPECT_FALSE(findLabel(*destinations[0], "0"));
  EXPECT_TRUE(findLabel(*destinations[1], "3"));
  EXPECT_TRUE(findLabel(*destinations[3], "99+"));
  auto shot = render(f.window.window());
  const VelkiraMaterialTheme& theme = testTheme();
  // The selected destination's indicator pill in the secondary container.
  Gtk::Widget& selected = *destinations[1];
  int x = 0, y = 0;
  selected.translate_coordinates(f.window.window(), selected.get_allocated_width() / 2, 16, x, y);
  EXPECT_EQ(pixelAt(shot, x - 26, y), theme.colorScheme.secondaryContainer);
  writePng(f.window.window(), "footer_800");
}

}  // namespace
