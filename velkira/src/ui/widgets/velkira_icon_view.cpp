#include "velkira/src/ui/widgets/velkira_icon_view.h"

#include <pangomm/attrlist.h>

#include "velkira/src/ui/theme/velkira_fonts.h"

VelkiraIconView::VelkiraIconView(VelkiraIcon icon, double size) : icon_(icon), size_(size) {
  get_style_context()->add_class("velkira-icon");
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  // An icon is drawn, not read: it takes no part in the accessible tree's text.
  set_can_focus(false);
  apply();
}

void VelkiraIconView::setIcon(VelkiraIcon icon) {
  if (icon == icon_) return;
  icon_ = icon;
  apply();
}

void VelkiraIconView::setSize(double size) {
  if (size == size_) return;
  size_ = size;
  apply();
}

void VelkiraIconView::apply() {
  auto context = get_style_context();
  if (icon_.style == VelkiraIconStyle::outlined) {
    context->add_class("outlined");
  } else {
    context->remove_class("outlined");
  }
  Pango::AttrList attrs;
  auto family = Pango::Attribute::create_attr_family(icon_.style == VelkiraIconStyle::outlined
                                                         ? VelkiraFonts::kSymbolsOutlined
                                                         : VelkiraFonts::kSymbolsRounded);
  attrs.insert(family);
  auto size = Pango::Attribute::create_attr_size_absolute(static_cast<int>(size_ * PANGO_SCALE));
  attrs.insert(size);
  set_attributes(attrs);
  set_text(icon_.text());
  // The glyph's box is its size square, so icons line up whatever the font's metrics.
  set_size_request(static_cast<int>(size_), static_cast<int>(size_));
}
