#pragma once
// PasswordStorageTile: the switch "Contraseñas SIP en el llavero del sistema",
// always showing the mode in force (a declined or failed change leaves it as
// it was), with the plain-file warning below it while the file is in use.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/account/widgets/plain_password_warning.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class PasswordStorageTile : public Gtk::Box {
 public:
  static constexpr const char* kTitle = "Contraseñas SIP en el llavero del sistema";
  explicit PasswordStorageTile(platform::state::Container& container);

  Gtk::Switch& toggle() { return switch_; }

 private:
  // The view of the mode and the keyring as they are now.
  void show();
  platform::Task<void> change(bool toKeyring, VelkiraAliveToken alive);

  bool applying_ = false;
  bool changing_ = false;  // a move of the vault or its offer is under way
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  VelkiraIconView icon_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
  Gtk::Label title_, subtitle_;
  Gtk::Switch switch_;
  PlainPasswordWarning warning_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
