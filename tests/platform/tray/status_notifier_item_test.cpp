// The tray icon over D-Bus, on a private session bus with a stand-in tray:
// registration and what "shown" means as the watcher comes and goes, the
// properties a tray reads, and clicks on the icon and its menu.
#include "platform/tray/status_notifier_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/e2e/status_notifier_host.h"
#include "tests/support/run_loop.h"
#include "tests/velkira/notifications/fake_notification_server.h"

namespace {

using platform::StatusNotifierItem;
using platform::TrayMenuEntry;
using testing_support::DbusMenuEntry;
using testing_support::PrivateSessionBus;
using testing_support::runUntil;
using testing_support::StatusNotifierHost;

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  std::unique_ptr<StatusNotifierItem> makeItem() {
    auto item = std::make_unique<StatusNotifierItem>(StatusNotifierItem::Options{
        "tavrin_connect", "Tavrin Diduzav", "Communications", bus.address()});
    item->onShownChanged = [this](bool shown) { shownReports.push_back(shown); };
    return item;
  }

  PrivateSessionBus bus;
  std::vector<bool> shownReports;
};

TEST_F(StatusNotifierItemTest, ShownOnlyWhileAWatcherHoldsTheRegistration) {
  // No tray on the desktop: on the bus, but not shown.
  auto item = makeItem();
  ASSERT_TRUE(item->connected());
  testing_support::runFor(200);
  EXPECT_FALSE(item->shown());
  EXPECT_TRUE(shownReports.empty());

  {
    // A tray starts later: the item registers by its bus name.
    StatusNotifierHost tray(bus.address());
    ASSERT_TRUE(tray.owned());
    auto registered = tray.waitForItem();
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->busName, item->busName());
    EXPECT_EQ(registered->objectPath, "/StatusNotifierItem");
    ASSERT_TRUE(runUntil([&] { return item->shown() && shownReports.size() == 1; }));
    EXPECT_EQ(shownReports, std::vector<bool>{true});
  }
  // The tray goes away: the icon is no longer on screen.
  ASSERT_TRUE(runUntil([&] { return !item->shown() && shownReports.size() == 2; }));
  EXPECT_EQ(shownReports, (std::vector<bool>{true, false}));

  // And it comes back: registered again.
  StatusNotifierHost again(bus.address());
  ASSERT_TRUE(again.waitForItem());
  ASSERT_TRUE(runUntil([&] { return item->shown() && shownReports.size() == 3; }));
  EXPECT_EQ(shownReports, (std::vector<bool>{true, false, true}));

  // An item that goes takes its icon off the tray.
  item.reset();
  EXPECT_TRUE(again.waitForNoItem());
}

TEST_F(StatusNotifierItemTest, TrayReadsTheItemsPropertiesAndTheirChanges) {
  StatusNotifierHost tray(bus.address());
  auto item = makeItem();
  item->setToolTip("Tavrin Diduzav · Sin líneas");
  item->setIcon("tray_color", "/opt/icons", {platform::TrayPixmap{1, 1, {0xff, 0x10, 0x20, 0x30}}});
  auto ref = tray.waitForItem();
  ASSERT_TRUE(ref);

  EXPECT_EQ(tray.stringProperty(*ref, "Id"), "tavrin_connect");
  EXPECT_EQ(tray.stringProperty(*ref, "Title"), "Tavrin Diduzav");
  EXPECT_EQ(tray.stringProperty(*ref, "Category"), "Communications");
  EXPECT_EQ(tray.stringProperty(*ref, "Status"), "Active");
  EXPECT_EQ(tray.stringProperty(*ref, "IconName"), "tray_color");
  EXPECT_EQ(tray.stringProperty(*ref, "IconThemePath"), "/opt/icons");
  EXPECT_EQ(tray.stringProperty(*ref, "Menu"), "/MenuBar");
  auto tip = tray.toolTip(*ref);
  ASSERT_TRUE(tip);
  EXPECT_EQ(tip->title, "Tavrin Diduzav · Sin líneas");

  GVariant* pixmaps = tray.property(*ref, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
  GVariant* bytes = nullptr;
  gint32 w = 0, h = 0;
  g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(g_variant_n_children(bytes), 4u);
  g_variant_unref(bytes);
  g_variant_unref(pixmaps);

  item->setToolTip("Tavrin Diduzav · 1 de 1 línea registrada");
  item->setStatus(platform::TrayItemStatus::needsAttention);
  EXPECT_TRUE(tray.waitForToolTip(*ref, "Tavrin Diduzav · 1 de 1 línea registrada"));
  EXPECT_EQ(tray.stringProperty(*ref, "Status"), "NeedsAttention");
}

TEST_F(StatusNotifierItemTest, MenuAndClicksReachTheProgram) {
  StatusNotifierHost tray(bus.address());
  auto item = makeItem();
  std::vector<std::string> clicked;
  int activations = 0, secondary = 0;
  item->onMenuItemClicked = [&](const std::string& key) { clicked.push_back(key); };
  item->onActivate = [&](int, int) { ++activations; };
  item->onSecondaryActivate = [&](int, int) { ++secondary; };
  item->setMenu({{"show", "Mostrar Tavrin Diduzav", true, false},
                 {"", "", false, true},
                 {"status", "2 de 3 líneas registradas", false, false},
                 {"ringing-c1", "Sonando: ana_bel en Recepción", false, false},
                 {"", "", false, true},
                 {"quit", "Salir de Tavrin Diduzav", true, false}});
  auto ref = tray.waitForItem();
  ASSERT_TRUE(ref);

  std::vector<DbusMenuEntry> menu = tray.menu(*ref);
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(tray.menuLabels(*ref),
            (std::vector<std::string>{"Mostrar Tavrin Diduzav", "---", "2 de 3 líneas registradas",
                                      "Sonando: ana_bel en Recepción", "---",
                                      "Salir de Tavrin Diduzav"}));
  EXPECT_TRUE(menu[0].enabled);
  EXPECT_TRUE(menu[1].separator);
  EXPECT_FALSE(menu[2].enabled);
  EXPECT_FALSE(menu[3].enabled);

  // A disabled entry reports nothing; an enabled one its key.
  EXPECT_TRUE(tray.clickMenuItem(*ref, "2 de 3 líneas registradas"));
  EXPECT_TRUE(tray.clickMenuItem(*ref, "Salir de Tavrin Diduzav"));
  ASSERT_TRUE(runUntil([&] { return !clicked.empty(); }));
  EXPECT_EQ(clicked, std::vector<std::string>{"quit"});

  EXPECT_TRUE(tray.activate(*ref));
  EXPECT_TRUE(tray.secondaryActivate(*ref));
  ASSERT_TRUE(runUntil([&] { return activations == 1 && secondary == 1; }));

  // A new menu replaces the old one; the old entries' ids are gone.
  item->setMenu({{"show", "Mostrar Tavrin Diduzav", true, false}});
  EXPECT_EQ(tray.menuLabels(*ref), std::vector<std::string>{"Mostrar Tavrin Diduzav"});
  EXPECT_FALSE(tray.clickMenuItem(*ref, "Salir de Tavrin Diduzav"));
}

TEST_F(StatusNotifierItemTest, CallbacksMayDestroyTheItem) {
  StatusNotifierHost tray(bus.address());
  auto item = makeItem();
  item->setMenu({{"quit", "Salir de Tavrin Diduzav", true, false}});
  bool quit = false;
  item->onMenuItemClicked = [&](const std::string&) {
    quit = true;
    item.reset();
  };
  auto ref = tray.waitForItem();
  ASSERT_TRUE(ref);
  ASSERT_TRUE(tray.clickMenuItem(*ref, "Salir de Tavrin Diduzav"));
  ASSERT_TRUE(runUntil([&] { return quit; }));
  EXPECT_TRUE(tray.waitForNoItem());
}

}  // namespace
