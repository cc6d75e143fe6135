#pragma once
// A row of a form (a field, then the buttons that act on it: "Nueva central"
// and "Editar central" beside the central, the eye beside the password)
// whose Tab order is the order it reads in, left to right. The toolkit's own
// order goes by the children's centres, so a field whose message or hint
// below makes it taller than its buttons would come after them.
#include <gtkmm/box.h>

#include <algorithm>
#include <vector>

namespace tavrin {

class ReadingOrderRow : public Gtk::Box {
 public:
  explicit ReadingOrderRow(int spacing = 0) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, spacing) {}

 protected:
  bool on_focus(Gtk::DirectionType direction) override {
    const bool forward = direction == Gtk::DIR_TAB_FORWARD;
    if (!forward && direction != Gtk::DIR_TAB_BACKWARD) return Gtk::Box::on_focus(direction);
    std::vector<Gtk::Widget*> children = get_children();  // in the order they were packed
    if (!forward) std::reverse(children.begin(), children.end());
    // On from the child that holds the focus (it may move on inside
    // itself), else from the first.
    auto at = children.begin();
    if (Gtk::Widget* current = get_focus_child()) {
      at = std::find(children.begin(), children.end(), current);
    }
    for (; at != children.end(); ++at) {
      if ((*at)->child_focus(direction)) return true;
    }
    return false;
  }
};

}  // namespace tavrin
