// The workspace in a real window: the panes follow the ratio and snap when a
// drag ends, a small window shows only the pinned pane, stack screens pop
// from the keyboard, a side sheet three screens deep pins into the workspace
// with everything typed into it (one over an emptied stack pins nothing), a
// screen opened from the pinned dialer goes
// to the section beside it, the filters' breakpoint and scale-to-fit; and
// pictures of a split workspace and of a side sheet over a section.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform/async/main_context.h"
#include "platform/state/container.h"
#include "tests/support/ui/sample_frame.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_input.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"
#include "tests/velkira/ui/workspace/workspace_scene.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/navigation/collapsible_filters.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/navigation/section_stack_panel.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/navigation/velkira_side_screen.h"
#include "velkira/src/ui/navigation/velkira_side_sheet.h"
#include "velkira/src/ui/workspace/velkira_workspace_container.h"
#include "velkira/src/ui/workspace/velkira_workspace_pane.h"
#include "velkira/src/ui/workspace/velkira_workspace_stack_panel.h"

namespace {

using namespace testing_support;
using namespace workspace_scene;

class WorkspaceUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    VelkiraStackController::shared()->clear();
  }
  void TearDown() override {
    VelkiraStackController::shared()->clear();
    platform::drainMicrotasks();
  }
};

TEST_F(WorkspaceUiTest, PanesFollowTheRatioAndADragSnapsWhenItEnds) {
  Scene s(1920, 1080);
  auto contacts = sectionPanel("Contactos", "contacts");
  s.controller->pinScreen(contacts);  // contacts fixed on the right, lines dynamic
  s.settle();
  ASSERT_TRUE(s.workspace().showsSplit());
  auto* dynamicSlot = s.workspace().paneSlot(Pane::dynamicPane);
  auto* fixedSlot = s.workspace().paneSlot(Pane::fixedPane);
  ASSERT_TRUE(dynamicSlot && fixedSlot);
  const double length = s.workspace().get_allocated_width();
  const double hit = s.workspace().handle().hitExtent();
  EXPECT_NEAR(dynamicSlot->get_allocated_width(), 0.5 * length, 1);
  EXPECT_NEAR(fixedSlot->get_allocated_width(), 0.5 * length - hit, 1);
  EXPECT_EQ(s.workspace().paneContent(Pane::fixedPane), contacts.get());

  // Dragged left to 0.335 of the length, the split snaps to 0.33 when it ends.
  VelkiraResizeHandle& handle = s.workspace().handle();
  handle.dragBegin();
  handle.dragUpdate(-0.1 * length, 0);
  handle.dragUpdate(-0.165 * length, 0);
  s.settle();
  EXPECT_NEAR(s.controller->splitRatio(), 0.335, 1e-6);
  EXPECT_NEAR(dynamicSlot->get_allocated_width(), 0.335 * length, 1);
  handle.dragEnd();
  s.settle();
  EXPECT_DOUBLE_EQ(s.controller->splitRatio(), 0.33);
  EXPECT_NEAR(dynamicSlot->get_allocated_width(), 0.33 * length, 1);
  EXPECT_NEAR(fixedSlot->get_allocated_width(), 0.67 * length - hit, 1);

  // A double press puts it back at 50/50; the focused handle steps by keys.
  handle.doublePress();
  s.settle();
  EXPECT_NEAR(dynamicSlot->get_allocated_width(), 0.5 * length, 1);
  handle.grab_focus();
  pressKey(handle, GDK_KEY_Right);
  EXPECT_NEAR(s.controller->splitRatio(), 0.55, 1e-9);
  pressKey(handle, GDK_KEY_Return);
  EXPECT_DOUBLE_EQ(s.controller->splitRatio(), 0.5);
}

TEST_F(WorkspaceUiTest, ASmallWindowShowsOnlyThePinnedPane) {
  Scene s(1280, 720);
  auto contacts = sectionPanel("Contactos", "contacts");
  s.controller->pinScreen(contacts);
  s.settle();
  ASSERT_TRUE(s.workspace().showsSplit());
  for (auto size : {std::pair{599, 720}, std::pair{1280, 449}}) {
    SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
    s.window.resize(size.first, size.second);
    s.settle();
    EXPECT_FALSE(s.workspace().showsSplit());
    EXPECT_EQ(s.workspace().paneContent(Pane::fixedPane), contacts.get());
    EXPECT_TRUE(isShown(*contacts));
    EXPECT_FALSE(isShown(*s.lines));
    EXPECT_FALSE(isShown(s.workspace().handle()));
    s.window.resize(1280, 720);
    s.settle();
    EXPECT_TRUE(s.workspace().showsSplit());
    EXPECT_TRUE(isShown(*s.lines));
  }
}

TEST_F(WorkspaceUiTest, EscapeAndAltLeftPopAStackScreenAndTheRootIconReturns) {
  Scene s(1920, 1080);
  VelkiraStackScreen& screen = s.lines->stackScreen();
  auto second = std::make_shared<FormScreen>("Editar línea");
  auto third = std::make_shared<FormScreen>("Códecs");
  openSubscreen(s.lines->stackScreen(), second);
  openSubscreen(*second, third);
  s.settle();
  EXPECT_EQ(s.lines->stack()->depth(), 3u);
  EXPECT_EQ(screen.titleLabel().get_text(), "Códecs");
  EXPECT_EQ(accessibleName(screen.leadingButton()), "Volver (Alt+←)");
  EXPECT_TRUE(isShown(*third));
  EXPECT_FALSE(isShown(*second));  // covered, still in the stack

  third->entry().grab_focus();
  pressKey(*third, GDK_KEY_Escape);
  EXPECT_EQ(s.lines->stack()->depth(), 2u);
  EXPECT_TRUE(isShown(*second));
  second->entry().grab_focus();
  pressKey(*second, GDK_KEY_Left, GDK_MOD1_MASK);
  EXPECT_EQ(s.lines->stack()->depth(), 1u);
  EXPECT_EQ(screen.titleLabel().get_text(), "Líneas");
  // The section's icon, not the close icon, at the root; unsplit there is
  // nothing to close, so it is only a mark: no button whose tooltip would
  // promise a close that does nothing.
  EXPECT_EQ(screen.options().leadingIcon, (VelkiraIcon{0xE0B0}));
  EXPECT_FALSE(isShown(screen.leadingButton()));
  for (Gtk::Widget* w : findAllByName(screen, "Cerrar (Esc)")) {
    EXPECT_FALSE(isShown(*w)) << "a shown control promising a close";
  }
  // Not split: the section panel offers no close and ignores Escape at its root.
  EXPECT_FALSE(isShown(screen.closeButton()));
  pressKey(screen, GDK_KEY_Escape);
  EXPECT_EQ(s.controller->dynamicScreen(), s.lines);
}

// A sheet whose shared stack was emptied under it has nothing to pin: the
// sheet closes and the workspace stays as it was, with no empty pane in it.
TEST_F(WorkspaceUiTest, PinningASideSheetOverAnEmptiedStackPinsNothing) {
  Scene s(1920, 1080);
  auto dialer = dialerPane();
  s.controller->setDynamicScreen(dialer);
  s.settle();
  auto form = std::make_shared<FormScreen>("Nueva cuenta");
  openSubscreen(dialer->fitted().content(), form);
  s.settle();
  auto sheets = VelkiraSideSheet::openSheets(s.frame.shell());
  ASSERT_EQ(sheets.size(), 1u);
  ASSERT_TRUE(sheets[0]->canPin());
  VelkiraStackController::shared()->clear();
  s.settle();

  sheets[0]->pin();
  s.settle();
  platform::drainMicrotasks();
  s.settle();
  EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty());
  EXPECT_FALSE(s.controller->isSplit());
  EXPECT_EQ(s.controller->fixedScreen(), nullptr) << "an empty stack was pinned";
  EXPECT_FALSE(s.controller->isStackPinned());
  EXPECT_EQ(s.controller->dynamicScreen(), dialer);
}

TEST_F(WorkspaceUiTest, PinningASideSheetThreeDeepMovesItsScreensWithTheirTextIntoTheWorkspace) {
  Scene s(1920, 1080);
  auto dialer = dialerPane();
  s.controller->setDynamicScreen(dialer);
  s.settle();
  std::vector<std::shared_ptr<FormScreen>> forms = {std::make_shared<FormScreen>("Nueva cuenta"),
                                                    std::make_shared<FormScreen>("Servidor"),
                                                    std::make_shared<FormScreen>("Códecs")};
  // From the dialer (outside any stack) the first opens a sheet; the others
  // stack inside it.
  openSubscreen(dialer->fitted().content(), forms[0]);
  s.settle();
  auto sheets = VelkiraSideSheet::openSheets(s.frame.shell());
  ASSERT_EQ(sheets.size(), 1u);
  VelkiraSideSheet* sheet = sheets[0];
  EXPECT_EQ(sheet->stack(), VelkiraStackController::shared());
  EXPECT_NEAR(sheet->surface().get_allocated_width(), 0.45 * 1920, 1);
  typeText(forms[0]->entry(), "ana");
  openSubscreen(*forms[0], forms[1]);
  s.settle();
  typeText(forms[1]->entry(), "pbx.local");
  openSubscreen(*forms[1], forms[2]);
  s.settle();
  typeText(forms[2]->entry(), "opus");
  ASSERT_EQ(VelkiraStackController::shared()->depth(), 3u);

  Gtk::Widget* pin = findByName(sheet->stackScreen(), "Fijar en espacio de trabajo");
  ASSERT_NE(pin, nullptr);
  click(*pin);
  s.settle();
  platform::drainMicrotasks();
  s.settle();

  EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty());
  EXPECT_TRUE(VelkiraStackController::shared()->isEmpty());
  ASSERT_TRUE(s.controller->isSplit());
  auto panel = std::dynamic_pointer_cast<VelkiraWorkspaceStackPanel>(s.controller->fixedScreen());
  ASSERT_TRUE(panel);
  EXPECT_EQ(s.controller->dynamicScreen(), dialer);
  ASSERT_EQ(panel->stack()->depth(), 3u);
  for (std::size_t i = 0; i < forms.size(); ++i) {
    EXPECT_EQ(panel->stack()->entries()[i].screen, forms[i].get());  // the same widgets
    EXPECT_TRUE(isInside(*forms[i], *panel));
  }
  EXPECT_EQ(forms[0]->entry().get_text(), "ana");
  EXPECT_EQ(forms[1]->entry().get_text(), "pbx.local");
  EXPECT_EQ(forms[2]->entry().get_text(), "opus");
  EXPECT_TRUE(isShown(*forms[2]));
  EXPECT_EQ(panel->stackScreen().titleLabel().get_text(), "Códecs");
  EXPECT_TRUE(isShown(*findByName(panel->stackScreen(), "Desfijar de espacio de trabajo")));
  writePng(s.window.window(), "workspace_split_stack_three_deep_1920");
  s.window.resize(1280, 720);
  s.settle();
  writePng(s.window.window(), "workspace_split_stack_three_deep_1280");

  // Popped back to the root there, then unpinned: the stack goes back into a sheet.
  VelkiraNav::pop(*forms[2]);
  VelkiraNav::pop(*forms[1]);
  s.settle();
  EXPECT_EQ(panel->stack()->depth(), 1u);
  click(*findByName(panel->stackScreen(), "Desfijar de espacio de trabajo"));
  s.settle();
  platform::drainMicrotasks();
  s.settle();
  EXPECT_FALSE(s.controller->isSplit());
  auto reopened = VelkiraSideSheet::openSheets(s.frame.shell());
  ASSERT_EQ(reopened.size(), 1u);
  EXPECT_EQ(reopened[0]->stack(), panel->stack());
  EXPECT_TRUE(isInside(*forms[0], *reopened[0]));
  EXPECT_EQ(forms[0]->entry().get_text(), "ana");
}

TEST_F(WorkspaceUiTest, AScreenOpenedFromThePinnedDialerGoesToTheSectionBesideIt) {
  Scene s(1920, 1080);
  auto dialer = dialerPane();
  s.controller->pinScreen(dialer);  // the dialer pinned, lines the dynamic pane
  s.settle();
  ASSERT_TRUE(s.controller->isStackPinned());
  auto form = std::make_shared<FormScreen>("Nuevo contacto");
  openSubscreen(dialer->fitted().content(), form);
  s.settle();
  EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty());
  EXPECT_TRUE(VelkiraStackController::shared()->isEmpty());
  EXPECT_EQ(s.lines->stack()->depth(), 2u);
  EXPECT_TRUE(isShown(*form));
  EXPECT_TRUE(isInside(*form, *s.lines));

  // Without a stack beside it, the dialer's screens open in a sheet, alone.
  s.controller->closeScreen(*s.lines);
  s.settle();
  VelkiraStackController::shared()->pushWidget(std::make_shared<Gtk::Label>("viejo"));
  auto other = std::make_shared<FormScreen>("Marcación rápida");
  openSubscreen(dialer->fitted().content(), other);
  s.settle();
  ASSERT_EQ(VelkiraSideSheet::openSheets(s.frame.shell()).size(), 1u);
  EXPECT_EQ(VelkiraStackController::shared()->depth(), 1u);
  EXPECT_TRUE(isShown(*other));
  // Escape at its root closes the sheet and, outside a split, empties the stack.
  other->entry().grab_focus();
  pressKey(*other, GDK_KEY_Escape);
  s.settle();
  EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty());
  EXPECT_TRUE(VelkiraStackController::shared()->isEmpty());
}

TEST_F(WorkspaceUiTest, ASideSheetOverASection) {
  for (auto size : {std::pair{1920, 1080}, std::pair{1280, 720}}) {
    Scene s(size.first, size.second);
    auto root = std::make_shared<FormScreen>("Editar línea");
    openSubscreen(s.lines->stackScreen(), std::make_shared<FormScreen>("Cuenta 101"));
    VelkiraSideScreen::show(s.lines->stackScreen(), root, s.controller);
    s.settle();
    auto sheets = VelkiraSideSheet::openSheets(s.frame.shell());
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(accessibleName(*sheets[0]), "Cerrar panel lateral");
    EXPECT_NEAR(sheets[0]->surface().get_allocated_width(), std::max(340.0, 0.45 * size.first), 1);
    writePng(s.window.window(), "side_sheet_over_section_" + std::to_string(size.first) + "x" +
                                    std::to_string(size.second));
    // A tap beside the sheet closes it.
    clickAt(s.frame.shell(), 40, size.second / 2.0);
    s.settle();
    EXPECT_TRUE(VelkiraSideSheet::openSheets(s.frame.shell()).empty());
  }
}

TEST_F(WorkspaceUiTest, ScaleToFitLaysTheDesignOutAtTheBoxOrScalesItDown) {
  struct Row {
    int w, h;
    double scale, width, height;
  } rows[] = {{800, 900, 1.0, 800, 900}, {300, 900, 300.0 / 360.0, 300, 680 * 300.0 / 360.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
    UiWindow window(r.w, r.h);
    DesignScreen design;
    VelkiraOverflowContainer fit(design, VelkiraOverflowBehavior::scaleToFit,
                                 VelkiraDesignSize{360, 680});
    window.show(fit);
    window.settle();
    EXPECT_DOUBLE_EQ(design.scale, r.scale);
    EXPECT_NEAR(design.get_allocated_width(), r.width, 1);
    EXPECT_NEAR(design.get_allocated_height(), r.height, 1);
    Gtk::Allocation a = design.get_allocation();
    EXPECT_EQ(a.get_y(), 0);  // top
    fit.releaseChild();
  }
}

TEST_F(WorkspaceUiTest, CollapsibleFiltersShareOneRowFrom560OnADesktop) {
  for (int width : {559, 560}) {
    SCOPED_TRACE(width);
    UiWindow window(width, 700, VelkiraDeviceProfile::desktopLandscape);
    Gtk::Entry search;
    VelkiraAccessible::setName(search, "Buscar");
    Gtk::Button add("Agregar");
    CollapsibleFilters filters(search, nullptr, {&add}, 1);
    window.show(filters);
    window.settle();
    EXPECT_FALSE(filters.collapsible());
    writePng(window.window(), "collapsible_filters_desktop_" + std::to_string(width));
    EXPECT_EQ(filters.wideRow(), width >= 560);
    EXPECT_TRUE(isShown(search));
    int sy = 0, ay = 0, x = 0;
    search.translate_coordinates(filters, 0, 0, x, sy);
    add.translate_coordinates(filters, 0, 0, x, ay);
    if (width >= 560) {
      EXPECT_LT(std::abs((sy + search.get_allocated_height() / 2) -
                         (ay + add.get_allocated_height() / 2)),
                4);
    } else {
      EXPECT_GE(ay, sy + search.get_allocated_height());
    }
    EXPECT_EQ(findByName(filters, "Buscar y filtrar"), nullptr);  // no toggle on a desktop
  }
}

TEST_F(WorkspaceUiTest, OnATabletTheFiltersFoldBehindAToggleWithTheActiveCount) {
  UiWindow window(1280, 720);  // a tablet in landscape
  Gtk::Entry search;
  VelkiraAccessible::setName(search, "Buscar");
  Gtk::Label chips("Registradas");
  Gtk::Button add("Agregar");
  CollapsibleFilters filters(search, &chips, {&add}, 1);
  window.show(filters);
  window.settle();
  ASSERT_TRUE(filters.collapsible());
  writePng(window.window(), "collapsible_filters_tablet_folded");
  EXPECT_TRUE(filters.badge().pillShown());
  EXPECT_EQ(filters.badge().pill().get_text(), "1");
  EXPECT_FALSE(isShown(search));
  EXPECT_FALSE(isShown(chips));
  EXPECT_TRUE(isShown(add));
  click(*findByName(filters, "Buscar y filtrar"));
  window.settle();
  EXPECT_TRUE(isShown(search));
  EXPECT_TRUE(isShown(chips));
  EXPECT_FALSE(filters.badge().pillShown());
  EXPECT_NE(findByName(filters, "Ocultar búsqueda y filtros"), nullptr);
  writePng(window.window(), "collapsible_filters_tablet_open");
}

}  // namespace
