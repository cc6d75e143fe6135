#pragma once
// The pill-shaped count badge. Alone it is the pill; with a child it is the
// child with the pill over its top right corner (the child stands 4 px in
// from the top and the right, so the pill has room without being clipped).
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <optional>
#include <string>

#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/widgets/velkira_badge_type.h"

class VelkiraBadge : public Gtk::Overlay {
 public:
  // child: optional, managed or owned by the caller; it stays the badge's child.
  explicit VelkiraBadge(Gtk::Widget* child = nullptr,
                        VelkiraBadgeSize size = VelkiraBadgeSize::medium,
                        VelkiraBadgeType type = VelkiraBadgeType::standard);

  // VelkiraBadge.count: the count's label ("99+" from 100), shown only above 0.
  void setCount(int count);
  void setLabel(const std::string& label, bool visible = true);
  void setType(VelkiraBadgeType type);
  void setBackgroundColor(std::optional<VelkiraColor> color);

  int count() const { return count_; }
  // The pill (hidden while the badge is not visible).
  Gtk::Label& pill() { return pill_; }
  bool pillShown() const { return pill_.get_visible(); }

 private:
  void applyVisibility();
  Gtk::Widget* child_;
  Gtk::Label pill_;
  Glib::RefPtr<Gtk::CssProvider> custom_;
  VelkiraBadgeType type_;
  int count_ = 0;
  bool visible_ = false;
};
