#pragma once
// The framework's button kinds, styled by the theme's stylesheet.
#include <gtkmm/button.h>

enum class VelkiraButtonStyle { text, filled, outlined, elevated };

// Adds the kind's style class ("velkira-text-button", ...) to a button.
void applyButtonStyle(Gtk::Button& button, VelkiraButtonStyle style);
