#pragma once
// The rounded, outlined surface on which settings and detail screens group
// their content: corners of 16, a hairline in the outline-variant colour, the
// low surface-container colour unless a colour is given, the child inside its
// padding (16 on every side unless the caller needs another).
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include <optional>

#include "velkira/src/ui/theme/velkira_color.h"

struct VelkiraEdgeInsets {
  int left = 16, top = 16, right = 16, bottom = 16;
  static VelkiraEdgeInsets all(int v) { return {v, v, v, v}; }
};

class VelkiraCard : public Gtk::Box {
 public:
  explicit VelkiraCard(Gtk::Widget* child = nullptr,
                       std::optional<VelkiraColor> color = std::nullopt,
                       VelkiraEdgeInsets padding = {});

  // The card holds one child; a new one replaces the old (which is removed, not destroyed).
  void setChild(Gtk::Widget* child);
  Gtk::Widget* child() const { return child_; }
  void setColor(std::optional<VelkiraColor> color);
  void setPadding(VelkiraEdgeInsets padding);

 private:
  void applyPadding();
  Gtk::Widget* child_ = nullptr;
  VelkiraEdgeInsets padding_;
  Glib::RefPtr<Gtk::CssProvider> custom_;
};
