#pragma once
// The window's frame as the navigation shell builds it (the five sections,
// the header's five notification items, a plain body), for tests of the frame
// itself and for the accessibility peer, on the caller's container. Not a
// screen of the program: the navigation shell is.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "platform/state/container.h"
#include "velkira/src/ui/shell/velkira_app_shell.h"

namespace testing_support {

// The five sections; lines carries ringing as its badge.
std::vector<VelkiraSectionItem> sampleSections(int ringing = 0);
// The header's items for these counts of ringing, outgoing and connected
// calls and unseen history entries.
std::vector<VelkiraNotificationItem> sampleHeaderItems(int ringing, int outgoing, int inCall,
                                                       int unseen);

class SampleFrame {
 public:
  // navigationShellHeader: a menu button except on phones and tablets (the
  // navigation shell's rule); false allows it everywhere.
  explicit SampleFrame(platform::state::Container& container, bool navigationShellHeader = true);

  VelkiraAppShell& shell() { return *shell_; }
  VelkiraHeaderBar& header() { return header_; }
  VelkiraNavigationDrawer& drawer() { return drawer_; }
  VelkiraFooterBar& footer() { return footer_; }
  Gtk::Box& body() { return body_; }

  std::vector<int> picked;  // sections picked in the drawer or the footer
  int settingsOpened = 0;
  int unpinned = 0;
  bool split = false;  // what the unpin shortcut sees

 private:
  void select(int index);
  VelkiraHeaderBar header_;
  VelkiraNavigationDrawer drawer_;
  VelkiraFooterBar footer_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label bodyText_;
  std::unique_ptr<VelkiraAppShell> shell_;
};

}  // namespace testing_support
