#pragma once
// A stand-in for the desktop's tray on a private session bus: it owns
// org.kde.StatusNotifierWatcher (object /StatusNotifierWatcher), says that a
// host is present, records the items that register, forgets an item whose
// bus name goes away, and works an item as a tray would: reads its
// properties and its com.canonical.dbusmenu menu, activates it and clicks a
// menu entry by its label.
//
//   AccessibilitySession& a11y = AccessibilitySession::shared();
//   StatusNotifierHost tray(a11y.busAddress());     // before the program starts
//   SeededProgram program(env);
//   auto item = tray.waitForItem();
//   ASSERT_TRUE(item);
//   EXPECT_TRUE(tray.waitForToolTip(*item, "Tavrin Diduzav · 1 de 1 línea registrada"));
//   ASSERT_TRUE(tray.activate(*item));               // a left click on the icon
//   ASSERT_TRUE(tray.clickMenuItem(*item, "Salir de Tavrin Diduzav"));
//
// With no StatusNotifierWatcher on the bus, or one that says no host is
// registered, the desktop has no tray. Destroying
// the host gives the watcher name up (and the items lose their tray), so a
// test can also take the tray away while the program runs.
//
// The watcher answers on a thread of its own, so it serves the program while
// the test waits on something else. Every call the test makes waits for its
// answer while it runs the test thread's default main context (when no other
// thread owns it), so an item served in the test's own process (a driver
// under test on the default context) answers as well.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// One registered item: the bus name it lives on and its object path.
struct StatusNotifierItemRef {
  std::string busName;
  std::string objectPath;
  bool operator==(const StatusNotifierItemRef&) const = default;
};

// The item's ToolTip property: icon name, title and description.
struct StatusNotifierToolTip {
  std::string iconName;
  std::string title;
  std::string description;
};

// One entry of the item's menu, top level, in menu order; the label as a
// tray shows it (access-key marks taken out).
struct DbusMenuEntry {
  int32_t id = 0;
  std::string label;
  bool enabled = true;
  bool visible = true;
  bool separator = false;
};

class StatusNotifierHost {
 public:
  // Connects to the bus at address and takes the watcher's name; owned()
  // tells whether it got it. hostRegistered: whether the watcher says a
  // host (a panel that draws the icons) is there; without one the desktop
  // has a watcher but no tray.
  explicit StatusNotifierHost(const std::string& busAddress, bool hostRegistered = true);
  ~StatusNotifierHost();
  StatusNotifierHost(const StatusNotifierHost&) = delete;
  StatusNotifierHost& operator=(const StatusNotifierHost&) = delete;

  bool owned() const;
  // A host registers or goes away behind the watcher (its signal follows).
  void setHostRegistered(bool registered);

  // The items registered now, in the order they registered.
  std::vector<StatusNotifierItemRef> items() const;
  // How many registrations were accepted since the start (a re-registration counts again).
  int registrations() const;
  // How many times the bus asked whether a host is there (an item does
  // once its registration is taken, before it counts itself as shown).
  int hostQuestions() const;
  // The first item, once one registered.
  std::optional<StatusNotifierItemRef> waitForItem(int timeoutMs = 10000) const;
  // True once no item is registered.
  bool waitForNoItem(int timeoutMs = 10000) const;

  // A property of org.kde.StatusNotifierItem; none when the call fails.
  GVariant* property(const StatusNotifierItemRef& item, const std::string& name) const;  // owned
  std::optional<std::string> stringProperty(const StatusNotifierItemRef& item,
                                            const std::string& name) const;
  std::optional<StatusNotifierToolTip> toolTip(const StatusNotifierItemRef& item) const;
  // True once the tooltip's title is expected (asked anew until timeoutMs).
  bool waitForToolTip(const StatusNotifierItemRef& item, const std::string& expected,
                      int timeoutMs = 10000) const;

  // A left click on the icon (Activate), a middle click (SecondaryActivate).
  bool activate(const StatusNotifierItemRef& item, int x = 0, int y = 0) const;
  bool secondaryActivate(const StatusNotifierItemRef& item, int x = 0, int y = 0) const;

  // The item's Menu property, then the menu's top level from GetLayout.
  std::vector<DbusMenuEntry> menu(const StatusNotifierItemRef& item) const;
  // The labels of menu(item), separators as "---".
  std::vector<std::string> menuLabels(const StatusNotifierItemRef& item) const;
  // Sends the "clicked" event to the entry with this label; false when there
  // is none or the call fails.
  bool clickMenuItem(const StatusNotifierItemRef& item, const std::string& label) const;

  // Asks pred until it holds or timeoutMs pass, running the default context meanwhile.
  static bool waitUntil(const std::function<bool()>& pred, int timeoutMs);

  struct State;

 private:
  GVariant* call(const std::string& busName, const std::string& path, const std::string& iface,
                 const std::string& method, GVariant* args, const GVariantType* replyType) const;

  std::shared_ptr<State> state_;
};

}  // namespace testing_support
