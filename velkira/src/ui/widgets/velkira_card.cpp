/*
 * A vertical box around at most one child, with an optional colour of its own. Padding is kept in
 * the card and applied as the child's margins, so it carries over when the child is replaced.
 */
#include "velkira/src/ui/widgets/velkira_card.h"

#include "velkira/src/ui/theme/velkira_theme_css.h"

VelkiraCard::VelkiraCard(Gtk::Widget* child, std::optional<VelkiraColor> color,
                         VelkiraEdgeInsets padding)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), padding_(padding) {
  get_style_context()->add_class("velkira-card");
  setColor(color);
  setChild(child);
}

void VelkiraCard::setChild(Gtk::Widget* child) {
  // The old child must leave first, or both would be packed in the box.
  if (child_) remove(*child_);
  child_ = child;
  if (!child_) return;
  pack_start(*child_, true, true);
  child_->show();
  applyPadding();
}

void VelkiraCard::setColor(std::optional<VelkiraColor> color) {
  auto context = get_style_context();
  if (custom_) {
    context->remove_provider(custom_);
    custom_.reset();
  }
  if (!color) return;
  custom_ = Gtk::CssProvider::create();
  custom_->load_from_data(".velkira-card { background-color: " + VelkiraThemeCss::color(*color) +
                          "; }");
  // Attached to this card's context alone and above the theme's priority, so other cards keep
  // their colour.
  context->add_provider(custom_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
}

void VelkiraCard::setPadding(VelkiraEdgeInsets padding) {
  padding_ = padding;
  applyPadding();
}

void VelkiraCard::applyPadding() {
  // Without a child the padding just waits in padding_ until setChild applies it.
  if (!child_) return;
  child_->set_margin_start(padding_.left);
  child_->set_margin_top(padding_.top);
  child_->set_margin_end(padding_.right);
  child_->set_margin_bottom(padding_.bottom);
}
