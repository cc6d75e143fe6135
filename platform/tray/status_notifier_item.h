#pragma once
// The program's icon in the desktop's tray, over D-Bus: an
// org.kde.StatusNotifierItem (object /StatusNotifierItem on the bus name
// org.kde.StatusNotifierItem-<pid>-<n>) with its menu as a
// com.canonical.dbusmenu (object /MenuBar on the same name), registered with
// the desktop's org.kde.StatusNotifierWatcher.
//
// The watcher may come and go (a panel restarting, a desktop without one):
// the item watches its name, registers again whenever it appears, and
// reports through shown() and onShownChanged whether the icon is really on
// screen: a watcher that took the registration and says a host is present.
// Nothing that hides the window may rely on the icon unless shown() holds.
//
// GLib only; everything runs on the thread-default main context of the
// thread that made it. Callbacks come from the main loop, never from inside
// a setter, so they may change the item or destroy it.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One entry of the icon's menu.
struct TrayMenuEntry {
  std::string key;  // what a click on it reports; separators have none
  std::string label;
  bool enabled = true;
  bool separator = false;
};

// One size of the icon's image: width × height pixels, ARGB32 in network byte order.
struct TrayPixmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> argb;
};

enum class TrayItemStatus { passive, active, needsAttention };

class StatusNotifierItem {
 public:
  struct Options {
    std::string id = "tavrin_connect";
    std::string title;
    std::string category = "Communications";
    // The bus to join: empty for the session bus.
    std::string busAddress;
  };

  explicit StatusNotifierItem(Options options);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // iconName is looked up in themePath (a folder of name.png files) by trays
  // that take names; the pixmaps serve the ones that take images.
  void setIcon(const std::string& iconName, const std::string& themePath,
               std::vector<TrayPixmap> pixmaps);
  void setToolTip(const std::string& title, const std::string& description = "");
  void setStatus(TrayItemStatus status);
  void setMenu(std::vector<TrayMenuEntry> entries);

  // On the bus (false when the bus could not be reached: then never shown).
  bool connected() const;
  bool shown() const;
  const std::string& busName() const;

  // A left click (Activate) and a middle click (SecondaryActivate), with the
  // pointer's position as the tray gives it.
  std::function<void(int x, int y)> onActivate;
  std::function<void(int x, int y)> onSecondaryActivate;
  std::function<void(const std::string& key)> onMenuItemClicked;
  std::function<void(bool shown)> onShownChanged;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
