#pragma once
// What a feature screen provides to be stacked: its header texts and
// actions, how it fits, and the widget the stack shows (the screen itself).
// A feature screen is a widget that also implements this; it is handed to
// openSubscreen by shared pointer, and the stack keeps it alive while it is
// an entry, covered or not.
//
//   class ContactEditScreen : public Gtk::Box, public VelkiraStackable {
//     std::string stackTitle() const override { return "Editar contacto"; }
//     Gtk::Widget* stackContent() override { return this; }
//   };
//   openSubscreen(*this, std::make_shared<ContactEditScreen>(container));
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/ui/workspace/velkira_overflow_behavior.h"

namespace Gtk {
class Widget;
}

// Header actions: widgets the header shows at its end (shared, since an
// entry's actions move with it when the stack is pinned).
using VelkiraStackActions = std::vector<std::shared_ptr<Gtk::Widget>>;

class VelkiraStackable {
 public:
  virtual ~VelkiraStackable() = default;
  virtual std::string stackTitle() const = 0;
  virtual std::optional<std::string> stackSubtitle() const { return std::nullopt; }
  virtual std::optional<VelkiraStackActions> stackActions() const { return std::nullopt; }
  virtual VelkiraOverflowBehavior overflowBehavior() const { return VelkiraOverflowBehavior::none; }
  // The widget the stack shows; every feature screen gives itself.
  virtual Gtk::Widget* stackContent() = 0;
  // A form that holds what the operator typed and has not saved. Escape,
  // pressed by habit to end a call, never closes such a screen (and so
  // never throws that away); its back and cancel buttons still do.
  virtual bool hasUnsavedChanges() const { return false; }
};

using VelkiraStackablePtr = std::shared_ptr<VelkiraStackable>;
