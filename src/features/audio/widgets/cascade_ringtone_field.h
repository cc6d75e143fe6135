#pragma once
// CascadeRingtoneField: the ringtone field bound to one level of the ringtone
// cascade ("Timbre general" globally, "Timbre" for a central or a line): it
// shows the level's own value and what the level inherits, and stores the
// operator's choice at that level.
//
// A field on the form of a line that does not exist yet holds the choice
// instead (deferred) until commit(), which the form runs once the line is
// saved: nothing is stored for a line that is never created.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/audio/widgets/ringtone_field.h"
#include "src/features/settings/domain/cascade.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class CascadeRingtoneField : public Gtk::Box {
 public:
  enum class Write { immediate, deferred };

  CascadeRingtoneField(platform::state::Container& container, CascadeLevel level,
                       std::optional<std::string> key,
                       std::optional<std::string> centralId = std::nullopt,
                       Write write = Write::immediate);

  // The line's central as the form has it now (line level only).
  void setCentral(std::optional<std::string> centralId);
  // Stores a deferred choice (nothing when none was made).
  platform::Task<void> commit();
  // A deferred choice waits for commit().
  bool hasPendingChoice() const { return write_ == Write::deferred && chosen_; }

  RingtoneField& field() { return field_; }

 private:
  void show();

  CascadeLevel level_;
  std::optional<std::string> key_, centralId_;
  Write write_;
  bool chosen_ = false;
  std::optional<std::string> pending_;
  RingtoneField field_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
