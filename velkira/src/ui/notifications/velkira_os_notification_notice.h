#pragma once
// VelkiraOsNotificationNotice: what the desktop itself does with the
// application's notifications, as a card at the top of the notification
// settings. It asks when it is first shown and again each time the window
// becomes active (the operator may have changed the desktop's settings
// meanwhile); an answer that comes after the notice is gone changes nothing.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>

#include "platform/async/task.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

class VelkiraOsNotificationNotice : public Gtk::Box {
 public:
  VelkiraOsNotificationNotice();
  ~VelkiraOsNotificationNotice() override;

  const std::optional<VelkiraOsNotificationStatus>& status() const { return status_; }
  // Asks the desktop again (what a return to the window does).
  void check();

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;

 private:
  static platform::Task<void> runCheck(std::weak_ptr<int> alive, VelkiraOsNotificationNotice* self);
  static platform::Task<void> openSettings(std::weak_ptr<int> alive,
                                           VelkiraOsNotificationNotice* self);
  void present(std::optional<VelkiraOsNotificationStatus> status);

  std::optional<VelkiraOsNotificationStatus> status_;
  bool checkedOnce_ = false;
  VelkiraCard card_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  VelkiraIconView icon_;
  Gtk::Label title_, body_;
  Gtk::Button open_;
  sigc::connection activeWatch_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
