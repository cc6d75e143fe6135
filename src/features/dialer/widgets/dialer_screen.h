#pragma once
// The dialer: the line chip, the number field, the dial pad, redial, call and
// add-to-contacts, and the quick codes. The operator can type digits without
// clicking the field first; Escape clears a number. Laid out on a 360 x 680
// design and scaled by its pane (VelkiraScalable).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/dialer/presentation/dialer_view.h"
#include "src/features/dialer/presentation/held_keys.h"
#include "src/features/dialer/widgets/dialpad.h"
#include "velkira/src/ui/widgets/velkira_constrained_bin.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/workspace/velkira_overflow_container.h"

namespace tavrin {

class DialerScreen : public Gtk::Box, public VelkiraScalable {
 public:
  explicit DialerScreen(platform::state::Container& container);
  ~DialerScreen() override;

  void setContentScale(double factor) override;

  Gtk::Entry& numberField() { return number_; }
  Dialpad& dialpad() { return pad_; }
  const DialerView& view() const { return view_; }

  // The flashed key ("+" flashes "0") for 150 ms.
  void flashKey(const std::string& key);

 protected:
  void on_map() override;

 private:
  void show(const DialerView& view);
  void refresh();
  void append(const std::string& key);
  void backspace();
  void onNumberChanged();
  void onInsert(const Glib::ustring& text, int* position);
  bool onKey(GdkEventKey* event);
  // The dialer's button that holds the keyboard focus, if one does.
  Gtk::Button* focusedButton();
  void claimFocus();
  void playTone(const std::string& key);
  platform::Task<void> call(VelkiraAliveToken alive);
  platform::Task<void> redial(VelkiraAliveToken alive);
  platform::Task<void> pickLine(VelkiraAliveToken alive);
  platform::Task<void> featureCode(VelkiraAliveToken alive);
  void loadLast();
  void layout(double factor);

  DialerView view_;
  std::string lastSeen_;
  bool filtering_ = false;
  HeldKeys held_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL};
  // Holds the chip to the column's width, so a long label wraps instead of
  // widening the column or being cut.
  VelkiraConstrainedBin chipWidth_;
  Gtk::Button chip_;
  Gtk::Box chipBox_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VelkiraIconView chipIcon_;
  Gtk::Label chipLabel_;
  VelkiraIconView chipDrop_;
  Gtk::Label noLine_;
  Gtk::Box numberRow_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Entry number_;
  Gtk::Button erase_;
  Dialpad pad_;
  Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL, 20};
  Gtk::Button redial_;
  Gtk::Button call_;
  Gtk::Button addContact_;
  Gtk::Box chips_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button voicemail_;
  Gtk::Button pickup_;
  Gtk::Button codes_;
  VelkiraIconView redialIcon_, callIcon_, addIcon_, eraseIcon_;
  platform::Timer flash_;
  sigc::connection focusWatch_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
