#pragma once
// CallButton: calls a number with the line resolveCallLine picks for it (its
// preferred line, else the one it was last called with, else the default
// line); with more than one registered line a second, small button "Elegir
// línea" asks which line to use. Follows the call state, the accounts and
// the remembered lines.
#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/outgoing/presentation/call_button_view.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class CallButton : public Gtk::Box {
 public:
  CallButton(platform::state::Container& container, std::string number,
             std::optional<std::string> preferredLineId);
  ~CallButton() override;

  const CallButtonView& view() const { return view_; }
  // Both buttons for the given number and line (a row reused for another entry).
  void setTarget(std::string number, std::optional<std::string> preferredLineId);

 private:
  void refresh();
  platform::Task<void> call(std::optional<std::string> line, VelkiraAliveToken alive);
  platform::Task<void> pick(VelkiraAliveToken alive);

  std::string number_;
  std::optional<std::string> preferred_;
  CallButtonView view_;
  Gtk::Button call_, choose_;
  VelkiraIconView callIcon_, chooseIcon_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
