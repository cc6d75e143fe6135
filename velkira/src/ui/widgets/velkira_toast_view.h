#pragma once
// The floating toast at the bottom of the window: the kind's icon (20 px) and
// the message at medium weight in the kind's colours, 16 px from the window's
// edges, corners of 8. Shows what its controller says is on screen.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <optional>

#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_toast_controller.h"

class VelkiraToastView : public Gtk::Revealer {
 public:
  VelkiraToastView();

  void show(const std::optional<VelkiraToastMessage>& toast);

  bool shown() const { return get_reveal_child(); }
  std::string message() const { return label_.get_text(); }
  std::optional<ToastType> type() const { return type_; }
  Gtk::Box& bar() { return bar_; }

 private:
  Gtk::Box bar_;
  VelkiraIconView icon_;
  Gtk::Label label_;
  std::optional<ToastType> type_;
};
