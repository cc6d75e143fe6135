#pragma once
// What a section shows while its screen is not part of this version yet: its
// name and a plain sentence saying so. Never a screen that looks usable.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

class SectionPlaceholder : public Gtk::Box, public VelkiraStackable {
 public:
  static constexpr const char* kText = "Esta pantalla todavía no está disponible en esta versión.";

  explicit SectionPlaceholder(std::string title);

  std::string stackTitle() const override { return title_; }
  Gtk::Widget* stackContent() override { return this; }

 private:
  std::string title_;
  Gtk::Label heading_;
  Gtk::Label text_;
};

}  // namespace tavrin
