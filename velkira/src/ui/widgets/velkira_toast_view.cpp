#include "velkira/src/ui/widgets/velkira_toast_view.h"

VelkiraToastView::VelkiraToastView() : bar_(Gtk::ORIENTATION_HORIZONTAL, 8), icon_({}, 20) {
  // It rises from its place and sinks back, opaque all the while: a fade
  // would blend the text behind it with its own message for its duration.
  set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
  set_transition_duration(200);
  set_valign(Gtk::ALIGN_END);
  set_halign(Gtk::ALIGN_FILL);
  set_margin_start(16);
  set_margin_end(16);
  set_margin_bottom(16);
  set_margin_top(16);
  set_no_show_all(true);
  bar_.get_style_context()->add_class("velkira-toast");
  icon_.get_style_context()->add_class("velkira-toast-icon");
  label_.get_style_context()->add_class("velkira-toast-message");
  label_.set_xalign(0);
  label_.set_line_wrap(true);
  label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label_.set_hexpand(true);
  bar_.pack_start(icon_, false, false);
  bar_.pack_start(label_, true, true);
  add(bar_);
  bar_.show_all();
  // Once it has left, the toast takes no room and no clicks.
  property_child_revealed().signal_changed().connect([this] {
    if (!get_child_revealed() && !get_reveal_child()) hide();
  });
}

void VelkiraToastView::show(const std::optional<VelkiraToastMessage>& toast) {
  if (!toast) {
    // Leaves with its exit animation; the text stays until then.
    set_reveal_child(false);
    return;
  }
  auto context = bar_.get_style_context();
  if (type_) {
    if (const char* old = cssClassOf(*type_); *old) context->remove_class(old);
  }
  type_ = toast->type;
  if (const char* now = cssClassOf(toast->type); *now) context->add_class(now);
  icon_.setIcon(iconOf(toast->type));
  // Messages carry operator and network text: never markup.
  label_.set_text(toast->message);
  Gtk::Revealer::show();
  set_reveal_child(true);
}
