/*
 * Maps a button kind to a style class and adds it. Classes add up: a later call with another kind
 * leaves the earlier class in place.
 */
#include "velkira/src/ui/widgets/velkira_button_style.h"

void applyButtonStyle(Gtk::Button& button, VelkiraButtonStyle style) {
  const char* name = "velkira-text-button";
  switch (style) {
    case VelkiraButtonStyle::text:
      name = "velkira-text-button";
      break;
    case VelkiraButtonStyle::filled:
      name = "velkira-filled-button";
      break;
    case VelkiraButtonStyle::outlined:
      name = "velkira-outlined-button";
      break;
    case VelkiraButtonStyle::elevated:
      name = "velkira-elevated-button";
      break;
  }
  button.get_style_context()->add_class(name);
}
