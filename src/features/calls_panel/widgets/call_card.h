#pragma once
// One call in the calls panel: the incoming card (answer, decline, mute and
// speaker before answering), the active card (timer, keypad, the six
// controls, transfer) or the tile of a silent or held call. Kept by call id
// while the panel is rebuilt, so the keypad and its digits stay with their call.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/calls_panel/presentation/calls_panel_view.h"
#include "src/features/dialer/presentation/held_keys.h"
#include "src/features/dialer/widgets/dialpad.h"
#include "velkira/src/core/result.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class CallCard : public Gtk::Box {
 public:
  CallCard(platform::state::Container& container, const CallItem& item);
  ~CallCard() override;

  CallItemKind kind() const { return item_.kind; }
  void update(const CallItem& item);
  const std::string& digits() const { return digits_; }
  // The answering machine's chip (shown while it has a status for the call).
  Gtk::Box& machineChip() { return machineChip_; }

 private:
  void buildIncoming();
  void buildTile();
  void buildActive();
  void refreshTexts();
  void refreshControls();
  void sendKey(const std::string& key);
  platform::Task<void> sendDigits(VelkiraAliveToken alive);
  bool onKeypadKey(GdkEventKey* event);
  void report(platform::Task<Result<void>> operation);
  platform::Task<void> reportTask(platform::Task<Result<void>> operation, VelkiraAliveToken alive);
  platform::Task<void> transfer(VelkiraAliveToken alive);
  // "Códigos en llamada": the picked code goes into the call as tones.
  platform::Task<void> sendFeatureCode(VelkiraAliveToken alive);
  void flashKey(const std::string& key);
  void focusKeypad();
  void revealControlsOnceLaidOut();
  void revealControls();

  CallItem item_;
  bool keypadShown_ = false;
  std::string digits_;
  // Keys typed and not yet taken by the engine, and whether sendDigits runs.
  std::string unsentDigits_;
  bool sendingDigits_ = false;
  HeldKeys heldKeys_;
  Gtk::Label title_;
  Gtk::Label detail_;
  // The answering machine's chip on an active card: its icon and status.
  Gtk::Box machineChip_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VelkiraIconView machineIcon_;
  Gtk::Label machineText_;
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::EventBox keypadArea_;
  Gtk::Box keypadBox_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label digitsLabel_;
  std::unique_ptr<Dialpad> pad_;
  struct Control {
    CallControlKind kind;
    // A toggle where the control has a selected state; "Colgar" is a plain
    // button (assistive technology reads what it is).
    Gtk::Button* button;
    VelkiraIconView* icon;
    Gtk::Label* label;
  };
  std::vector<Control> activeControls_;
  Gtk::ToggleButton* micToggle_ = nullptr;
  Gtk::ToggleButton* speakerToggle_ = nullptr;
  bool syncing_ = false;
  platform::Timer tick_;
  platform::Timer flash_;
  sigc::connection revealOnAllocate_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
