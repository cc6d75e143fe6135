#pragma once
// Accessible names. GTK 3 names a button after its label, but leaves an
// icon-only button nameless (its tooltip goes into the description), so every
// interactive widget of the framework gets its name set here; tests and
// assistive technology find controls by these names.
#include <gtkmm/widget.h>

#include <string>

class VelkiraAccessible {
 public:
  // Sets the accessible name.
  static void setName(Gtk::Widget& widget, const std::string& name);
  // Sets the tooltip text and the same accessible name (icon-only controls).
  static void setTooltipAndName(Gtk::Widget& widget, const std::string& text);
  static std::string nameOf(const Gtk::Widget& widget);
};
