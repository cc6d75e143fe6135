#include "src/features/diagnostics/widgets/health_card.h"

#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin {

namespace {

VelkiraIcon iconOf(HealthLevel level) {
  switch (level) {
    case HealthLevel::ok:
      return VelkiraIcons::checkCircle;
    case HealthLevel::warning:
      return VelkiraIcons::warningAmberRounded;
    case HealthLevel::error:
      return VelkiraIcons::errorOutlined;
  }
  return VelkiraIcons::checkCircle;
}

}  // namespace

HealthCard::HealthCard(const HealthCardView& view, std::function<void(HealthAction)> onAction)
    : view_(view),
      column_(Gtk::ORIENTATION_VERTICAL, 6),
      head_(Gtk::ORIENTATION_HORIZONTAL, 10),
      icon_(iconOf(view.level), 22) {
  get_style_context()->add_class("tavrin-health-card");
  const bool alert = view.level != HealthLevel::ok;
  icon_.get_style_context()->add_class(alert ? "tavrin-diag-alert" : "tavrin-diag-ok-icon");
  icon_.set_valign(Gtk::ALIGN_CENTER);
  head_.pack_start(icon_, false, false);

  title_.set_text(view.title);
  title_.set_xalign(0);
  title_.get_style_context()->add_class("velkira-text-title-medium");
  head_.pack_start(title_, true, true);

  badge_.set_text(view.badge);
  badge_.set_valign(Gtk::ALIGN_CENTER);
  badge_.get_style_context()->add_class("velkira-text-label-medium");
  badge_.get_style_context()->add_class("tavrin-diag-badge");
  badge_.get_style_context()->add_class(alert ? "tavrin-diag-alert" : "tavrin-diag-muted");
  head_.pack_end(badge_, false, false);
  column_.pack_start(head_, false, false);

  detail_.set_text(view.detail);
  detail_.set_xalign(0);
  detail_.set_line_wrap(true);
  detail_.set_selectable(true);
  detail_.set_margin_start(32);
  detail_.get_style_context()->add_class("velkira-text-body-medium");
  column_.pack_start(detail_, false, false);

  if (view.fix) {
    fix_.set_text(*view.fix);
    fix_.set_xalign(0);
    fix_.set_line_wrap(true);
    fix_.set_margin_start(32);
    fix_.get_style_context()->add_class("velkira-text-body-small");
    fix_.get_style_context()->add_class("tavrin-diag-muted");
    column_.pack_start(fix_, false, false);
  }
  if (view.action && view.actionText) {
    action_.set_label(*view.actionText);
    applyButtonStyle(action_, VelkiraButtonStyle::outlined);
    VelkiraAccessible::setName(action_, *view.actionText);
    action_.set_halign(Gtk::ALIGN_START);
    action_.set_margin_start(32);
    action_.set_margin_top(4);
    const HealthAction action = *view.action;
    action_.signal_clicked().connect([onAction, action] {
      if (onAction) onAction(action);
    });
    column_.pack_start(action_, false, false);
  }
  setChild(&column_);
  column_.show_all();
}

}  // namespace tavrin
