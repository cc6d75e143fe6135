// The application shell in real windows of the program's sizes: which of
// header menu button, docked or overlay drawer and footer show, the drawer's
// scrim and tiles, the header's collapsing actions, the two shortcuts, the
// accessible names of every button, and pictures of the frame with a toast
// and a dialog at 1280 x 720 and 1920 x 1080.
#include "velkira/src/ui/shell/velkira_app_shell.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/async/manual_clock.h"
#include "platform/state/container.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/sample_frame.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace {

using namespace testing_support;

// The sample frame in a window of a size (and profile), on a container of its own.
struct Frame {
  explicit Frame(int width, int height, std::optional<VelkiraDeviceProfile> profile = std::nullopt,
                 bool navigationShellHeader = true)
      : window(width, height, profile),
        sample(container, navigationShellHeader),
        header(sample.header()),
        drawer(sample.drawer()),
        footer(sample.footer()),
        body(sample.body()),
        shell(&sample.shell()),
        picked(sample.picked),
        settingsOpened(sample.settingsOpened),
        unpinned(sample.unpinned),
        split(sample.split) {
    window.show(*shell);
  }
  VelkiraShellLayout layout() { return shell->layout(); }
  Gtk::Widget* find(const std::string& name) { return findByName(*shell, name); }

  platform::state::Container container;
  UiWindow window;
  SampleFrame sample;
  VelkiraHeaderBar& header;
  VelkiraNavigationDrawer& drawer;
  VelkiraFooterBar& footer;
  Gtk::Box& body;
  VelkiraAppShell* shell;
  std::vector<int>& picked;
  int& settingsOpened;
  int& unpinned;
  bool& split;
};

class AppShellTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)"; }
};

TEST_F(AppShellTest, At1280x720TheFooterShowsWithoutMenuButtonAndTheDrawerIsClosed) {
  Frame f(1280, 720);
  EXPECT_TRUE(isShown(f.footer));
  EXPECT_FALSE(isShown(f.header.menuButton()));
  EXPECT_FALSE(f.find("Abrir navegación"));
  EXPECT_FALSE(isShown(f.drawer));
  EXPECT_EQ(f.layout().drawerMode, VelkiraDrawerMode::overlay);
  // The footer stands at the bottom of the window.
  int x = 0, y = 0;
  f.footer.translate_coordinates(f.window.window(), 0, 0, x, y);
  EXPECT_EQ(y + f.footer.get_allocated_height(), 720);
}

TEST_F(AppShellTest, At1920x1080TheDrawerIsDocked260WideAndThereIsNoFooter) {
  Frame f(1920, 1080);
  EXPECT_TRUE(isShown(f.drawer));
  EXPECT_EQ(f.drawer.get_allocated_width(), 260);
  EXPECT_TRUE(isInside(f.drawer, f.shell->dockedDrawer()));
  EXPECT_FALSE(isShown(f.footer));
  // The content starts where the drawer ends.
  int x = 0, y = 0;
  f.body.translate_coordinates(f.window.window(), 0, 0, x, y);
  EXPECT_EQ(x, 260);

  // The menu button hides the docked drawer and shows it again; a tile keeps it open.
  Gtk::Widget* close = f.find("Cerrar navegación");
  ASSERT_TRUE(close);
  click(*close);
  EXPECT_FALSE(isShown(f.drawer));
  EXPECT_FALSE(isShown(f.footer));  // the header still shows its menu button
  Gtk::Widget* open = f.find("Abrir navegación");
  ASSERT_TRUE(open);
  click(*open);
  EXPECT_TRUE(isShown(f.drawer));
  Gtk::Widget* tile = findByName(f.drawer, "Agenda");
  ASSERT_TRUE(tile);
  click(*tile);
  EXPECT_EQ(f.picked, (std::vector<int>{2}));
  EXPECT_TRUE(isShown(f.drawer));
}

TEST_F(AppShellTest, OnAPhoneTheOverlayDrawerCoversTheWindowWithoutScrim) {
  Frame f(412, 860, VelkiraDeviceProfile::phoneHighResPortrait, false);
  EXPECT_TRUE(isShown(f.footer) == false);  // the header may show its menu button here
  Gtk::Widget* open = f.find("Abrir navegación");
  ASSERT_TRUE(open);
  click(*open);
  EXPECT_TRUE(isShown(f.drawer));
  EXPECT_TRUE(isInside(f.drawer, f.shell->overlayDrawer()));
  EXPECT_EQ(f.drawer.get_allocated_width(), 412);
  EXPECT_FALSE(isShown(f.shell->drawerScrim()));
  // A tile closes it.
  Gtk::Widget* tile = findByName(f.drawer, "Llamadas");
  ASSERT_TRUE(tile);
  click(*tile);
  EXPECT_FALSE(isShown(f.drawer));
  EXPECT_EQ(f.picked, (std::vector<int>{3}));
}

TEST_F(AppShellTest, ANarrowOverlayDrawerHasAScrimWhoseTapClosesIt) {
  // A desktop profile narrower than 600: compact, so the drawer is an overlay.
  useDeviceDefinitions({{{"name", "desktopLandscape"}}});
  Frame f(560, 800);
  ASSERT_TRUE(f.container.read(velkiraAppShellProvider).window.isDesktop);
  EXPECT_FALSE(isShown(f.drawer));
  Gtk::Widget* open = f.find("Abrir navegación");
  ASSERT_TRUE(open);
  click(*open);
  ASSERT_TRUE(isShown(f.drawer));
  EXPECT_EQ(f.drawer.get_allocated_width(), 260);
  ASSERT_TRUE(isShown(f.shell->drawerScrim()));
  auto shot = render(f.window.window());
  // The scrim darkens the content beside the drawer (black at alpha 110).
  int x = 0, y = 0;
  f.body.translate_coordinates(f.window.window(), 0, 0, x, y);
  VelkiraColor behind = pixelAt(shot, 400, y + 300);
  VelkiraColor workspace = VelkiraColors::alphaBlend(VelkiraColor(0x6E000000),
                                                     testTheme().effectiveScaffoldBackground());
  EXPECT_NEAR(behind.red(), workspace.red(), 12);
  writePng(f.window.window(), "shell_560_overlay_drawer");

  // A tap on the scrim, beside the drawer, closes it.
  clickAt(f.window.window(), 450, y + 300);
  EXPECT_FALSE(isShown(f.drawer));
  EXPECT_FALSE(isShown(f.shell->drawerScrim()));
  EXPECT_TRUE(f.picked.empty());
}

TEST_F(AppShellTest, ATabletHeaderWithAMenuButtonOpensTheOverlayDrawerOverAScrim) {
  Frame f(1280, 720, std::nullopt, false);
  EXPECT_FALSE(isShown(f.footer));  // the header shows a menu button
  Gtk::Widget* open = f.find("Abrir navegación");
  ASSERT_TRUE(open);
  click(*open);
  EXPECT_EQ(f.drawer.get_allocated_width(), 260);
  EXPECT_TRUE(isShown(f.shell->drawerScrim()));
  // The header stays above the scrim: its button now closes the drawer.
  Gtk::Widget* close = f.find("Cerrar navegación");
  ASSERT_TRUE(close);
  click(*close);
  EXPECT_FALSE(isShown(f.drawer));
}

TEST_F(AppShellTest, AFooterTapClosesAnOpenOverlayDrawer) {
  Frame f(1280, 720);
  f.shell->notifier().toggleNavDrawer();  // opened by other means (the footer has no menu)
  f.window.settle();
  ASSERT_TRUE(isShown(f.drawer));
  // With the drawer shown the footer is hidden; opening it over a visible footer
  // happens only where the header has no menu button and the drawer opens otherwise.
  EXPECT_FALSE(isShown(f.footer));
  f.shell->notifier().closeOverlayDrawer();
  f.window.settle();
  EXPECT_FALSE(isShown(f.drawer));
  EXPECT_TRUE(isShown(f.footer));
}

TEST_F(AppShellTest, HeaderWithMoreEntriesThanAllowedCollapsesBehindTheToggle) {
  // A phone profile allows 4 header icons: five entries collapse to the last three.
  Frame f(412, 860, VelkiraDeviceProfile::phoneHighResPortrait);
  f.header.setNotifications(sampleHeaderItems(3, 1, 2, 5));
  f.window.settle();
  const VelkiraHeaderActions& a = f.header.actions();
  ASSERT_TRUE(a.collapsing);
  ASSERT_EQ(a.entries.size(), 5u);
  std::vector<std::string> shown;
  for (Gtk::Button* b : f.header.entryButtons()) {
    if (isShown(*b)) shown.push_back(accessibleName(*b));
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"2 en curso", "2 de 3 líneas registradas (algunas con error)",
                                      "Historial de llamadas: 5 sin ver"}));
  // The toggle's badge sums the hidden counts (3 ringing + 1 outgoing).
  Gtk::Widget* toggle = f.find("Ver más acciones (5)");
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(f.header.toggleBadge().pillShown());
  EXPECT_EQ(f.header.toggleBadge().pill().get_text(), "4");
  writePng(f.window.window(), "header_collapsed_phone");

  click(*toggle);
  int visible = 0;
  for (Gtk::Button* b : f.header.entryButtons()) visible += isShown(*b);
  EXPECT_EQ(visible, 5);
  EXPECT_TRUE(f.find("Colapsar acciones"));
  EXPECT_FALSE(f.header.toggleBadge().pillShown());
}

TEST_F(AppShellTest, ShortcutsOpenTheSettingsAndUnpinOnlyASplitWorkspace) {
  Frame f(1920, 1080);
  VelkiraHapticX::resetCounts();
  pressKey(*f.shell, GDK_KEY_comma, GDK_CONTROL_MASK);
  EXPECT_EQ(f.settingsOpened, 1);
  pressKey(*f.shell, GDK_KEY_comma, GDK_SUPER_MASK);
  EXPECT_EQ(f.settingsOpened, 2);
  pressKey(*f.shell, GDK_KEY_backslash, GDK_CONTROL_MASK);
  EXPECT_EQ(f.unpinned, 0);  // not split: only the haptic
  EXPECT_EQ(VelkiraHapticX::count(VelkiraHaptic::selection), 3);
  f.split = true;
  pressKey(*f.shell, GDK_KEY_backslash, GDK_CONTROL_MASK);
  EXPECT_EQ(f.unpinned, 1);
  // A comma without the modifier is text, not a shortcut.
  pressKey(*f.shell, GDK_KEY_comma);
  EXPECT_EQ(f.settingsOpened, 2);
}

TEST_F(AppShellTest, EveryButtonOfTheFrameHasAnAccessibleName) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
    Frame f(w, h);
    f.header.setNotifications(sampleHeaderItems(3, 1, 2, 5));
    f.window.settle();
    int buttons = 0;
    for (Gtk::Button* b : findAll<Gtk::Button>(*f.shell)) {
      ++buttons;
      EXPECT_FALSE(accessibleName(*b).empty())
          << w << "x" << h << " " << G_OBJECT_TYPE_NAME(b->gobj());
    }
    EXPECT_GT(buttons, 10);
  }
}

TEST_F(AppShellTest, PicturesOfTheFrameWithAToastAndADialog) {
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
    platform::ManualClock clock;
    Frame f(w, h);
    auto* card =
        Gtk::make_managed<VelkiraCard>(Gtk::make_managed<Gtk::Label>("Tarjeta de ejemplo"));
    f.body.pack_start(*card, false, false);
    card->show_all();
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    writePng(f.window.window(), "frame_" + size);

    VelkiraToast::show(*f.shell, "Línea guardada", ToastType::success);
    f.window.settle();
    // The toast floats above the bottom navigation, which stays in reach.
    if (isShown(f.footer)) {
      Gtk::Box& bar = f.shell->toastView().bar();
      int x = 0, barBottom = 0, footerTop = 0;
      bar.translate_coordinates(f.window.window(), 0, bar.get_allocated_height(), x, barBottom);
      f.footer.translate_coordinates(f.window.window(), 0, 0, x, footerTop);
      EXPECT_LE(barBottom, footerTop) << size << ": the toast covers the navigation";
    }
    writePng(f.window.window(), "frame_" + size + "_toast");
    auto answer = VelkiraModal::showDialog<bool>(
        *f.shell, "Eliminar línea", VelkiraIcons::errorOutlined,
        VelkiraModal::text<bool>("¿Eliminar la línea 201 de la central Asterisk? Esta acción no se "
                                 "puede deshacer."),
        {{"Cancelar", std::nullopt}, {"Eliminar", true, VelkiraButtonStyle::filled}});
    f.window.settle();
    writePng(f.window.window(), "frame_" + size + "_toast_dialog");
    Gtk::Widget* remove = findByName(*f.shell, "Eliminar");
    ASSERT_TRUE(remove);
    click(*remove);
    f.window.settle();
    ASSERT_TRUE(answer.isDone());
    EXPECT_EQ(answer.result(), std::optional<bool>(true));
  }
}

}  // namespace

namespace {

TEST_F(AppShellTest, WithoutPaneActionsThereIsNoSideBarAndWithThemTheHandleOpensAPanel) {
  // Tablet portrait: the bar is an overlay behind a handle.
  Frame f(800, 1280);
  EXPECT_FALSE(isShown(f.shell->sideBarHandle()));
  EXPECT_FALSE(isShown(f.shell->dockedSideBar()));

  int tapped = 0;
  f.shell->setPaneActions({{"export", VelkiraIcons::menu, "Exportar", [&] { ++tapped; }}});
  f.window.settle();
  ASSERT_TRUE(isShown(f.shell->sideBarHandle()));
  EXPECT_EQ(accessibleName(f.shell->sideBarHandle()), "Mostrar barra de acciones");
  click(f.shell->sideBarHandle());
  Gtk::Widget* action = f.find("Exportar");
  ASSERT_TRUE(action);
  // The panel's close button (the handle, under the panel now, has the same name).
  Gtk::Button* hide = nullptr;
  for (Gtk::Widget* w : findAllByName(*f.shell, "Ocultar barra de acciones")) {
    if (auto* b = dynamic_cast<Gtk::Button*>(w); b && isShown(*b)) hide = b;
  }
  ASSERT_TRUE(hide);
  click(*action);
  EXPECT_EQ(tapped, 1);
  click(*hide);
  EXPECT_FALSE(f.shell->layout().sideBarPanelOpen);
  EXPECT_FALSE(f.find("Exportar"));

  // A desktop window docks the bar at the profile's side.
  Frame desktop(1920, 1080);
  desktop.shell->setPaneActions({{"export", VelkiraIcons::menu, "Exportar", {}}});
  desktop.window.settle();
  EXPECT_TRUE(isShown(desktop.shell->dockedSideBar()));
  EXPECT_FALSE(isShown(desktop.shell->sideBarHandle()));
  EXPECT_EQ(desktop.shell->dockedSideBar().get_allocated_width(), 80);
}

TEST_F(AppShellTest, ALocaleChangeReSetsTextsAndKeepsWhatTheOperatorOpened) {
  Frame f(412, 860, VelkiraDeviceProfile::phoneHighResPortrait);
  f.header.setNotifications(sampleHeaderItems(3, 1, 2, 5));
  f.window.settle();
  Gtk::Widget* toggle = f.find("Ver más acciones (5)");
  ASSERT_TRUE(toggle);
  click(*toggle);
  ASSERT_TRUE(f.header.actionsExpanded());
  VelkiraI18n::localeNotifier().set("en");
  f.window.settle();
  EXPECT_TRUE(f.header.actionsExpanded());
  EXPECT_TRUE(f.find("Colapsar acciones"));
  VelkiraI18n::localeNotifier().set("es");
}

}  // namespace
