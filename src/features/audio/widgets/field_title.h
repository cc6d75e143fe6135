#pragma once
// The title above a field of the edit forms: start-aligned and semi-bold, as
// the text fields' titles are.
#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace tavrin {

inline void styleFieldTitle(Gtk::Label& title) {
  title.set_xalign(0);
  Pango::AttrList attrs;
  auto weight = Pango::Attribute::create_attr_weight(Pango::Weight(600));
  attrs.insert(weight);
  title.set_attributes(attrs);
}

}  // namespace tavrin
