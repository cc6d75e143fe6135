#pragma once
// VelkiraNotificationSettingsScreen: the desktop notifications' switches -
// the global one and one per registered channel - with the system notice at
// the top and a test notification at the end. The switches show the state of
// VelkiraSystemNotifications and follow it; while the global switch is off
// the channel rows show their stored preference, dimmed and locked.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/async/task.h"
#include "velkira/src/notifications/velkira_notification_channel.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/notifications/velkira_os_notification_notice.h"

class VelkiraNotificationSettingsScreen : public Gtk::ScrolledWindow, public VelkiraStackable {
 public:
  VelkiraNotificationSettingsScreen();
  ~VelkiraNotificationSettingsScreen() override;

  std::string stackTitle() const override;
  std::optional<std::string> stackSubtitle() const override;
  Gtk::Widget* stackContent() override { return this; }

  VelkiraOsNotificationNotice& notice() { return notice_; }
  // What the test button runs.
  platform::Task<void> sendTestNotification();

 private:
  struct ChannelRow {
    VelkiraNotificationChannel channel;
    Gtk::Switch toggle;
  };
  void refresh();

  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  VelkiraOsNotificationNotice notice_;
  Gtk::Switch global_;
  Gtk::Box channelsBox_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box channelsList_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button test_;
  std::vector<std::unique_ptr<ChannelRow>> channels_;
  bool updating_ = false;
  platform::Subscription globalSub_, channelsSub_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
