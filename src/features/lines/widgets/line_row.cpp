#include "src/features/lines/widgets/line_row.h"

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menuitem.h>

#include <utility>

#include "src/features/lines/widgets/line_icons.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"

namespace tavrin {

namespace {

constexpr guint32 kLongPressMs = 500;

const char* registrationClass(RegistrationStatus status) {
  switch (status) {
    case RegistrationStatus::registering:
      return "tavrin-line-registering";
    case RegistrationStatus::registered:
      return "tavrin-line-registered";
    case RegistrationStatus::failed:
      return "tavrin-line-failed";
    case RegistrationStatus::unregistered:
      break;
  }
  return "tavrin-line-unregistered";
}

void setClass(Gtk::Widget& w, const char* name, bool on) {
  auto ctx = w.get_style_context();
  if (on) {
    ctx->add_class(name);
  } else {
    ctx->remove_class(name);
  }
}

}  // namespace

LineRow::LineRow(const LineRowView& view, Handlers handlers) : handlers_(std::move(handlers)) {
  get_style_context()->add_class("tavrin-line-row");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  box_.set_margin_start(12);
  box_.set_margin_end(8);
  box_.set_margin_top(6);
  box_.set_margin_bottom(6);

  check_.set_valign(Gtk::ALIGN_CENTER);
  check_.set_no_show_all(true);
  check_.signal_toggled().connect([this] {
    if (!applying_ && handlers_.toggleSelected) handlers_.toggleSelected(view_.id);
  });
  box_.pack_start(check_, false, false);
  avatar_.get_style_context()->add_class("tavrin-line-avatar");
  avatar_.set_size_request(40, 40);
  avatar_.set_valign(Gtk::ALIGN_CENTER);
  avatar_.add(avatarIcon_);
  avatar_.set_no_show_all(true);
  avatarIcon_.show();
  box_.pack_start(avatar_, false, false);

  title_.set_xalign(0);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("tavrin-line-title");
  titleRow_.pack_start(title_, false, true);
  defaultMark_.setIcon({line_icons::kDefault});
  VelkiraAccessible::setTooltipAndName(defaultMark_, "Línea por defecto");
  defaultMark_.set_no_show_all(true);
  titleRow_.pack_start(defaultMark_, false, false);
  modeMark_.set_no_show_all(true);
  titleRow_.pack_start(modeMark_, false, false);
  texts_.set_valign(Gtk::ALIGN_CENTER);
  texts_.pack_start(titleRow_, false, false);
  waitNote_.set_xalign(0);
  waitNote_.set_ellipsize(Pango::ELLIPSIZE_END);
  waitNote_.get_style_context()->add_class("tavrin-line-wait");
  waitNote_.set_no_show_all(true);
  texts_.pack_start(waitNote_, false, false);
  for (Gtk::Label* l : {&subtitle_, &lastCall_}) {
    l->set_xalign(0);
    l->set_ellipsize(Pango::ELLIPSIZE_END);
    l->get_style_context()->add_class("dim-label");
    l->set_no_show_all(true);
    texts_.pack_start(*l, false, false);
  }
  box_.pack_start(texts_, true, true);

  {
    // The call icon before the label, both in the button's own colour.
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    content->pack_start(*Gtk::make_managed<VelkiraIconView>(VelkiraIcon{line_icons::kCall}, 18),
                        false, false);
    content->pack_start(*Gtk::make_managed<Gtk::Label>("Atender"), false, false);
    answer_.add(*content);
    content->show_all();  // the button itself shows and hides with the ringing
  }
  applyButtonStyle(answer_, VelkiraButtonStyle::filled);
  answer_.get_style_context()->add_class("tavrin-line-answer");
  answer_.set_valign(Gtk::ALIGN_CENTER);
  answer_.set_no_show_all(true);
  VelkiraAccessible::setName(answer_, "Atender");
  answer_.signal_clicked().connect([this] {
    if (view_.answerCallId && handlers_.answer) handlers_.answer(view_.id, *view_.answerCallId);
  });
  trailing_.pack_start(answer_, false, false);
  trailing_.pack_start(actions_, false, false);
  auto* moreIcon = Gtk::make_managed<VelkiraIconView>(VelkiraIcon{line_icons::kMore}, 20);
  more_.add(*moreIcon);
  more_.set_relief(Gtk::RELIEF_NONE);
  more_.set_valign(Gtk::ALIGN_CENTER);
  more_.get_style_context()->add_class("velkira-icon-button");
  VelkiraAccessible::setTooltipAndName(more_, "Más acciones");
  trailing_.pack_start(more_, false, false);
  active_.set_valign(Gtk::ALIGN_CENTER);
  active_.get_style_context()->add_class("tavrin-line-switch");
  active_.set_no_show_all(true);
  active_.property_active().signal_changed().connect([this] {
    if (applying_ || !handlers_.activity) return;
    switchHeld_ = active_.get_active();
    handlers_.activity(view_.id, *switchHeld_);
  });
  trailing_.pack_start(active_, false, false);
  trailing_.set_no_show_all(true);
  box_.pack_end(trailing_, false, false);
  add(box_);
  box_.show_all();
  // Inside the row's no-show-all parts, what always shows is shown here.
  actions_.show();
  more_.show_all();

  view_ = view;
  view_.id.clear();  // so the first update applies everything
  update(view);
}

void LineRow::update(const LineRowView& view) {
  const LineRowView previous = std::move(view_);
  view_ = view;
  applying_ = true;
  VelkiraAccessible::setName(*this, view.title);
  set_tooltip_text(view.statusText);
  setClass(*this, "tavrin-line-ringing", view.ringing);
  setClass(*this, "tavrin-line-selected", view.selected);

  check_.set_visible(view.selectionMode);
  check_.set_active(view.selected);
  VelkiraAccessible::setName(check_, "Seleccionar " + view.title);
  avatar_.set_visible(!view.selectionMode);
  const char32_t glyph = view.icon == LineIcon::ringing ? line_icons::kRinging
                         : view.icon == LineIcon::call  ? line_icons::kCall
                                                        : line_icons::kLine;
  avatarIcon_.setIcon({glyph});
  for (RegistrationStatus s : {RegistrationStatus::unregistered, RegistrationStatus::registering,
                               RegistrationStatus::registered, RegistrationStatus::failed}) {
    setClass(avatarIcon_, registrationClass(s), s == view.registration);
  }
  setClass(avatar_, "tavrin-line-avatar-ringing", view.ringing);
  VelkiraAccessible::setTooltipAndName(avatar_, view.statusText);

  title_.set_text(view.title);
  defaultMark_.set_visible(view.isDefault);
  modeMark_.set_visible(view.modeBadge.has_value());
  if (view.modeBadge) {
    modeMark_.setIcon(line_icons::of(*view.modeBadge, true));
    VelkiraAccessible::setTooltipAndName(modeMark_, view.modeBadgeTooltip);
  }
  waitNote_.set_visible(!view.waitNote.empty());
  waitNote_.set_text(view.waitNote);
  subtitle_.set_visible(view.details);
  lastCall_.set_visible(view.details);
  subtitle_.set_text(view.subtitle);
  lastCall_.set_text(view.lastCallText);

  trailing_.set_visible(!view.selectionMode);
  answer_.set_visible(view.answerCallId.has_value());
  if (previous.inlineActions != view.inlineActions || previous.id.empty()) rebuildActions();
  if (previous.menu != view.menu || previous.id.empty()) rebuildMenu();
  active_.set_visible(true);
  // Set back to the line's old state while the change is on its way, the
  // switch would flick back and forth under the operator's eyes (and a
  // screen reader would announce each move).
  if (switchHeld_ == view.switchOn) switchHeld_.reset();
  if (!switchHeld_) active_.set_active(view.switchOn);
  VelkiraAccessible::setTooltipAndName(active_, view.switchTooltip);
  applying_ = false;
}

void LineRow::switchAnswered(bool taken) {
  if (taken && switchHeld_ != view_.switchOn) return;  // the line is on its way
  switchHeld_.reset();
  if (active_.get_active() == view_.switchOn) return;
  applying_ = true;
  active_.set_active(view_.switchOn);
  applying_ = false;
}

namespace {

void showAction(Gtk::Button& button, const LineActionView& a) {
  if (auto* icon = dynamic_cast<VelkiraIconView*>(button.get_child())) {
    icon->setIcon(line_icons::of(a.action, a.active));
  }
  setClass(button, "tavrin-line-action-active", a.active && a.isMode);
  button.set_tooltip_text(a.tooltip);
  VelkiraAccessible::setName(button, a.label);
  button.set_sensitive(a.enabled);
}

}  // namespace

void LineRow::rebuildActions() {
  // The same actions in the same places: the buttons stay (one may be the
  // button being pressed right now) and only show their new state.
  bool same = actionButtons_.size() == view_.inlineActions.size();
  for (std::size_t i = 0; same && i < actionButtons_.size(); ++i) {
    same = actionKinds_[i] == view_.inlineActions[i].action;
  }
  if (same) {
    for (std::size_t i = 0; i < actionButtons_.size(); ++i) {
      showAction(*actionButtons_[i], view_.inlineActions[i]);
    }
    return;
  }
  for (auto& b : actionButtons_) actions_.remove(*b);
  actionButtons_.clear();
  actionKinds_.clear();
  for (const LineActionView& a : view_.inlineActions) {
    auto button = std::make_unique<Gtk::Button>();
    button->add(*Gtk::make_managed<VelkiraIconView>(line_icons::of(a.action, a.active), 20));
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->get_style_context()->add_class("velkira-icon-button");
    showAction(*button, a);
    const LineAction action = a.action;
    button->signal_clicked().connect([this, action] {
      if (handlers_.action) handlers_.action(view_.id, action);
    });
    actions_.pack_start(*button, false, false);
    button->show_all();
    actionButtons_.push_back(std::move(button));
    actionKinds_.push_back(action);
  }
}

void LineRow::rebuildMenu() {
  menu_ = std::make_unique<Gtk::Menu>();
  for (const LineActionView& a : view_.menu) {
    Gtk::MenuItem* item = nullptr;
    if (a.isMode) {
      auto* check = Gtk::make_managed<Gtk::CheckMenuItem>(a.label);
      check->set_active(a.active);
      item = check;
    } else {
      item = Gtk::make_managed<Gtk::MenuItem>(a.label);
    }
    item->set_size_request(-1, 48);
    item->set_sensitive(a.enabled);
    VelkiraAccessible::setName(*item, a.label);
    const LineAction action = a.action;
    item->signal_activate().connect([this, action] {
      if (handlers_.action) handlers_.action(view_.id, action);
    });
    menu_->append(*item);
  }
  menu_->show_all();
  more_.set_popup(*menu_);
  more_.set_visible(!view_.menu.empty());
}

bool LineRow::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) {
    pressed_ = true;
    pressTime_ = event->time;
  }
  return Gtk::EventBox::on_button_press_event(event);
}

bool LineRow::on_button_release_event(GdkEventButton* event) {
  // A press seen, not a press at a non-zero time: synthetic events (assistive
  // technology, tests) carry time 0.
  if (event->button != 1 || !pressed_) return false;
  const bool longPress = event->time - pressTime_ >= kLongPressMs;
  pressed_ = false;
  pressTime_ = 0;
  if (longPress) {
    if (handlers_.toggleSelected) handlers_.toggleSelected(view_.id);
  } else if (handlers_.tap) {
    handlers_.tap(view_.id);
  }
  return true;
}

}  // namespace tavrin
