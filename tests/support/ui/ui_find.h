#pragma once
// Finding widgets the way an operator (or assistive technology) does: by
// accessible name, by the text of a label, or by type; internal children
// (a button's label, an overlay's layers) included.
#include <gtkmm/label.h>
#include <gtkmm/widget.h>

#include <string>
#include <vector>

namespace testing_support {

// root and everything inside it, depth first, root first.
std::vector<Gtk::Widget*> descendants(Gtk::Widget& root);

// Shown on screen: mapped (so every ancestor is visible and a revealer's
// child is revealed) with a non-empty allocation.
bool isShown(const Gtk::Widget& widget);

// The accessible name of a widget ("" when it has none).
std::string accessibleName(const Gtk::Widget& widget);

// The first shown widget with this accessible name; with anyState also hidden ones.
Gtk::Widget* findByName(Gtk::Widget& root, const std::string& name, bool anyState = false);
// Every widget (shown or not) with this accessible name.
std::vector<Gtk::Widget*> findAllByName(Gtk::Widget& root, const std::string& name);
// The first shown label whose text is text.
Gtk::Label* findLabel(Gtk::Widget& root, const std::string& text, bool anyState = false);

template <typename T>
std::vector<T*> findAll(Gtk::Widget& root, bool shownOnly = false) {
  std::vector<T*> out;
  for (Gtk::Widget* w : descendants(root)) {
    if (auto* t = dynamic_cast<T*>(w); t && (!shownOnly || isShown(*w))) out.push_back(t);
  }
  return out;
}

template <typename T>
T* findFirst(Gtk::Widget& root, bool shownOnly = false) {
  auto all = findAll<T>(root, shownOnly);
  return all.empty() ? nullptr : all.front();
}

// Whether inner stands inside outer (or is it).
bool isInside(const Gtk::Widget& inner, const Gtk::Widget& outer);

}  // namespace testing_support
