#pragma once
// A header action sized for its bar: the child centred in a box exactly
// `extent` high and at least `extent` wide; the icon buttons inside it lose
// their inner spacing and become extent x extent with icons of `iconSize`.
#include <gtkmm/box.h>

class VelkiraAdaptiveHeaderAction : public Gtk::Box {
 public:
  // child: managed or owned by the caller; it becomes this box's child.
  VelkiraAdaptiveHeaderAction(Gtk::Widget& child, double extent, double iconSize);

  double extent() const { return extent_; }
  double iconSize() const { return iconSize_; }

 private:
  void fit(Gtk::Widget& widget);
  double extent_;
  double iconSize_;
};
