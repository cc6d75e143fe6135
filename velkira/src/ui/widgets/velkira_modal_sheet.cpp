#include "velkira/src/ui/widgets/velkira_modal_sheet.h"

#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

VelkiraModalSheet::VelkiraModalSheet(const std::string& title, std::optional<std::string> subtitle,
                                     VelkiraIcon icon, Gtk::Widget* child,
                                     std::vector<Gtk::Widget*> actions, int padding)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      header_(Gtk::ORIENTATION_HORIZONTAL, 8),
      icon_(icon, 20),
      texts_(Gtk::ORIENTATION_VERTICAL, 0),
      closeIcon_(VelkiraIcons::close, 20),
      actions_(Gtk::ORIENTATION_HORIZONTAL, 8) {
  get_style_context()->add_class("velkira-modal-sheet");
  set_margin_start(padding);
  set_margin_end(padding);
  set_margin_top(padding);
  set_margin_bottom(padding);

  grab_.get_style_context()->add_class("velkira-grab-bar");
  grab_.set_size_request(36, 4);
  grab_.set_halign(Gtk::ALIGN_CENTER);
  grab_.set_margin_bottom(16);
  pack_start(grab_, false, false);

  iconBox_.get_style_context()->add_class("velkira-modal-sheet-icon");
  iconBox_.set_valign(Gtk::ALIGN_CENTER);
  iconBox_.add(icon_);
  header_.pack_start(iconBox_, false, false);

  title_.set_text(title);
  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("velkira-modal-sheet-title");
  texts_.pack_start(title_, false, false);
  subtitle_.set_no_show_all(true);
  subtitle_.set_xalign(0);
  subtitle_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle_.get_style_context()->add_class("velkira-modal-sheet-subtitle");
  if (subtitle) {
    subtitle_.set_text(*subtitle);
    subtitle_.show();
  }
  texts_.pack_start(subtitle_, false, false);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  header_.pack_start(texts_, true, true);

  close_.add(closeIcon_);
  close_.set_relief(Gtk::RELIEF_NONE);
  close_.get_style_context()->add_class("velkira-icon-button");
  close_.set_valign(Gtk::ALIGN_CENTER);
  VelkiraAccessible::setTooltipAndName(close_, "Cerrar");
  close_.signal_clicked().connect([this] {
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    VelkiraModal::dismissFrom(*this);
  });
  header_.pack_start(close_, false, false);
  pack_start(header_, false, false);

  // A divider of height 24: the line in the middle of 24 px.
  divider_.set_margin_top(12);
  divider_.set_margin_bottom(11);
  divider_.get_style_context()->add_class("velkira-divider");
  pack_start(divider_, false, false);

  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_propagate_natural_height(true);
  scroller_.set_vexpand(true);
  if (child) {
    scroller_.add(*child);
    child->show();
  }
  pack_start(scroller_, true, true);

  actions_.set_no_show_all(true);
  actions_.set_halign(Gtk::ALIGN_END);
  actions_.set_margin_top(16);
  for (Gtk::Widget* action : actions) {
    actions_.pack_start(*action, false, false);
    action->show();
  }
  if (!actions.empty()) actions_.show();
  pack_start(actions_, false, false);

  grab_.show();
  iconBox_.show_all();
  title_.show();
  texts_.show();
  close_.show_all();
  header_.show();
  divider_.show();
  scroller_.show();
}
