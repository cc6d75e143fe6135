#pragma once
// CallMuteDefaultsField: a line's four mute defaults as switches, "AL LLAMAR"
// (the calls placed on the line) and "AL ATENDER" (the calls answered on it),
// each "Micrófono silenciado" and "Parlante silenciado". A change stores the
// line's defaults with only that switch changed.
//
// On the form of a line that does not exist yet the switches are held
// (deferred) until commit(), which the form runs once the line is saved.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <array>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/lines/domain/call_mute_defaults.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class CallMuteDefaultsField : public Gtk::Box {
 public:
  enum class Write { immediate, deferred };

  CallMuteDefaultsField(platform::state::Container& container, std::string lineId,
                        Write write = Write::immediate);

  // Stores the deferred switches (nothing when none was touched).
  platform::Task<void> commit();
  // Deferred switches wait for commit().
  bool hasPendingChoice() const { return write_ == Write::deferred && pending_.has_value(); }

  // 0 mic / 1 speaker on placed calls, 2 mic / 3 speaker on answered calls.
  Gtk::Switch& toggle(int which) { return rows_[static_cast<std::size_t>(which)].toggle; }

 private:
  struct Row {
    Gtk::Label subtitle;
    Gtk::Switch toggle;
    const char* detail = "";
  };
  void show(const CallMuteDefaults& defaults);
  void changed(int which);
  CallMuteDefaults current() const;

  std::string lineId_;
  Write write_;
  std::optional<CallMuteDefaults> pending_;
  bool applying_ = false;
  std::array<Row, 4> rows_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
