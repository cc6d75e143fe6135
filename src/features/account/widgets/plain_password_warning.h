#pragma once
// The warning box shown wherever the SIP passwords are, or would be, kept
// unencrypted: error-container colours, an error-coloured border, a warning
// icon and the sentence in bold.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class PlainPasswordWarning : public Gtk::Box {
 public:
  static constexpr const char* kText =
      "Las contraseñas SIP se guardan SIN CIFRAR en un archivo de esta computadora: cualquiera "
      "con acceso a tu usuario puede leerlas.";
  // maxWidthChars: where its sentence wraps at the latest.
  explicit PlainPasswordWarning(int maxWidthChars = 52);

 private:
  Gtk::Label text_;
};

// Asks whether to keep the passwords unencrypted (reason first when given) and
// switches the vault to the file when the operator accepts; true only when the
// switch succeeded. A failed switch shows its message as a toast while the
// caller (alive: its token) is still there. declined, when given (the caller
// awaits the task, so it outlives it): set to whether the operator said no.
platform::Task<bool> offerPlainPasswordStorage(Gtk::Widget& context,
                                               platform::state::Container& container,
                                               VelkiraAliveToken alive,
                                               std::optional<std::string> reason = std::nullopt,
                                               bool* declined = nullptr);

}  // namespace tavrin
