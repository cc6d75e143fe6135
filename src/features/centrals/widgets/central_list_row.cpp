#include "src/features/centrals/widgets/central_list_row.h"

#include <utility>

#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin {

CentralListRow::CentralListRow(const std::string& title, const std::string& subtitle,
                               std::function<void()> onTap, VelkiraIcon icon)
    : icon_(icon, 22), chevron_(VelkiraIcons::chevronRight, 20) {
  set_relief(Gtk::RELIEF_NONE);
  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_.set_text(subtitle);
  subtitle_.set_xalign(0);
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_.get_style_context()->add_class("dim-label");
  texts_.pack_start(title_, false, false);
  texts_.pack_start(subtitle_, false, false);
  box_.pack_start(icon_, false, false);
  box_.pack_start(texts_, true, true);
  box_.pack_end(chevron_, false, false);
  box_.set_margin_top(4);
  box_.set_margin_bottom(4);
  add(box_);
  VelkiraAccessible::setName(*this, title);
  signal_clicked().connect(std::move(onTap));
}

}  // namespace tavrin
