#pragma once
// One icon of the symbol fonts at a size in px: a label showing the glyph in
// the family of its style, coloured by CSS (.velkira-icon and the parent's rules).
#include <gtkmm/label.h>

#include "velkira/src/ui/widgets/velkira_icons.h"

class VelkiraIconView : public Gtk::Label {
 public:
  explicit VelkiraIconView(VelkiraIcon icon = {}, double size = 24);

  void setIcon(VelkiraIcon icon);
  void setSize(double size);
  VelkiraIcon icon() const { return icon_; }
  double size() const { return size_; }

 private:
  void apply();
  VelkiraIcon icon_;
  double size_;
};
