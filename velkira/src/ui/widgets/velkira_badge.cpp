/*
 * Shows a pill label either alone or laid over a child widget, a choice made once in the
 * constructor. Setting a count or label stores the wanted visibility, and applyVisibility carries
 * it to the pill and, without a child, to the whole badge. A new badge stays hidden until a count
 * or label is set.
 */
#include "velkira/src/ui/widgets/velkira_badge.h"

#include "velkira/src/ui/theme/velkira_theme_css.h"
#include "velkira/src/ui/widgets/velkira_badge_style.h"

namespace {

const char* sizeClass(VelkiraBadgeSize size) {
  switch (size) {
    case VelkiraBadgeSize::small:
      return "small";
    case VelkiraBadgeSize::medium:
      return "medium";
    case VelkiraBadgeSize::large:
      return "large";
  }
  return "medium";
}

}  // namespace

VelkiraBadge::VelkiraBadge(Gtk::Widget* child, VelkiraBadgeSize size, VelkiraBadgeType type)
    : child_(child), type_(VelkiraBadgeType::standard) {
  auto context = pill_.get_style_context();
  context->add_class("velkira-badge");
  context->add_class(sizeClass(size));
  pill_.set_justify(Gtk::JUSTIFY_CENTER);
  // Keeps a show_all on a parent from revealing a pill that should be hidden.
  pill_.set_no_show_all(true);
  if (child_) {
    const int offset = static_cast<int>(VelkiraBadgeStyle::kChildOffset);
    child_->set_margin_top(offset);
    child_->set_margin_end(offset);
    add(*child_);
    child_->show();
    pill_.set_halign(Gtk::ALIGN_END);
    pill_.set_valign(Gtk::ALIGN_START);
    add_overlay(pill_);
    // Lets pointer events on the pill reach the child beneath it.
    set_overlay_pass_through(pill_, true);
  } else {
    // Alone: the pill is the badge's only child.
    pill_.set_halign(Gtk::ALIGN_CENTER);
    pill_.set_valign(Gtk::ALIGN_CENTER);
    add(pill_);
    set_no_show_all(true);
  }
  setType(type);
  applyVisibility();
}

void VelkiraBadge::setCount(int count) {
  count_ = count;
  // 0 gives a hidden "0" and 150 a visible "99+", while count() still returns 150.
  setLabel(VelkiraBadgeStyle::countLabel(count), VelkiraBadgeStyle::countVisible(count));
}

void VelkiraBadge::setLabel(const std::string& label, bool visible) {
  pill_.set_text(label);
  visible_ = visible;
  applyVisibility();
}

void VelkiraBadge::setType(VelkiraBadgeType type) {
  auto context = pill_.get_style_context();
  // type_ must still hold the old type here. Standard has an empty class name, which is skipped
  // both when removing and when adding.
  if (const char* old = VelkiraBadgeStyle::cssClass(type_); *old) context->remove_class(old);
  type_ = type;
  if (const char* now = VelkiraBadgeStyle::cssClass(type_); *now) context->add_class(now);
}

void VelkiraBadge::setBackgroundColor(std::optional<VelkiraColor> color) {
  auto context = pill_.get_style_context();
  // The previous provider goes first, so colours do not pile up and nullopt returns the pill to
  // the theme's colours.
  if (custom_) {
    context->remove_provider(custom_);
    custom_.reset();
  }
  if (!color) return;
  custom_ = Gtk::CssProvider::create();
  custom_->load_from_data(
      "label.velkira-badge { background-color: " + VelkiraThemeCss::color(*color) +
      "; color: " + VelkiraThemeCss::color(VelkiraBadgeStyle::textOn(*color)) + "; }");
  // Ten above application priority, so it beats the theme's stylesheet, and it affects this pill
  // only.
  context->add_provider(custom_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
}

void VelkiraBadge::applyVisibility() {
  pill_.set_visible(visible_);
  // Without a child an invisible badge takes no space at all.
  if (!child_) set_visible(visible_);
}
