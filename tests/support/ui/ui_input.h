#pragma once
// Synthetic input as the window system would deliver it, through
// gtk_main_do_event: a click lands on the topmost window under the point (so a
// scrim or a dialog barrier in front of a widget takes the click, as it would
// for the operator), and keys go to the toplevel, which hands them to the
// focused widget and the window's shortcuts. No window focus is needed.
#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <string>

namespace testing_support {

// Press and release of the primary button at the widget's centre.
void click(Gtk::Widget& widget);
// Scrolls every scrolled window around the widget until the widget is in
// view, as the operator would before clicking it.
void scrollIntoView(Gtk::Widget& widget);
// Press and release at (x, y) in the toplevel window's coordinates.
void clickAt(Gtk::Widget& anyInWindow, double x, double y);
// One key press and release with modifiers, to the window the widget is in.
void pressKey(Gtk::Widget& anyInWindow, guint keyval,
              GdkModifierType modifiers = static_cast<GdkModifierType>(0));
// A key held down: its press, then the repeats the window system sends while
// it is held (further presses, no release between, 33 ms apart), then its
// release.
void holdKey(Gtk::Widget& anyInWindow, guint keyval, int repeats);
// The window as the desktop's active one with its focus shown, as after a
// key press: its focused control draws its focus ring. Set again just before
// a picture; the windows of other tests on the shared display take the
// desktop's focus now and then.
void showKeyboardFocus(Gtk::Widget& anyInWindow);
// Focuses target, then types text one key per character.
void typeText(Gtk::Widget& target, const std::string& text);

}  // namespace testing_support
