#include "src/features/autoanswer/widgets/auto_answer_screen.h"

#include <utility>

#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"

namespace tavrin {

namespace {

void sectionHeading(Gtk::Label& label, const char* text) {
  label.set_text(text);
  label.set_xalign(0);
  label.get_style_context()->add_class("dim-label");
  label.set_margin_top(8);
}

void wrapped(Gtk::Label& label) {
  label.set_xalign(0);
  label.set_line_wrap(true);
  label.set_max_width_chars(60);
}

Gtk::Widget* withInset(Gtk::Box& box) {
  box.set_margin_start(16);
  box.set_margin_end(16);
  box.set_margin_top(12);
  box.set_margin_bottom(12);
  return &box;
}

}  // namespace

AutoAnswerScreen::AutoAnswerScreen(platform::state::Container& container, SipAccount line,
                                   Links links)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      line_(std::move(line)),
      links_(std::move(links)),
      scope_(container) {
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(16);
  set_margin_bottom(16);

  info_.set_text(AutoAnswerScreenModel::kInfo);
  wrapped(info_);
  info_.set_margin_start(16);
  info_.set_margin_end(16);
  info_.set_margin_top(12);
  info_.set_margin_bottom(12);
  infoCard_.setChild(&info_);
  pack_start(infoCard_, false, false);

  // The switch and when it answers.
  switchTitle_.set_text(AutoAnswerScreenModel::kTitle);
  switchTitle_.set_xalign(0);
  switchSubtitle_.set_xalign(0);
  switchSubtitle_.get_style_context()->add_class("dim-label");
  switchTexts_.pack_start(switchTitle_, false, false);
  switchTexts_.pack_start(switchSubtitle_, false, false);
  switchRow_.pack_start(switchTexts_, true, true);
  switch_.set_valign(Gtk::ALIGN_CENTER);
  VelkiraAccessible::setName(switch_, AutoAnswerScreenModel::kTitle);
  switchRow_.pack_end(switch_, false, false);
  machineBox_.pack_start(switchRow_, false, false);
  sectionHeading(whenHeading_, "CUÁNDO ATIENDE");
  machineBox_.pack_start(whenHeading_, false, false);
  delayTitle_.set_xalign(0);
  machineBox_.pack_start(delayTitle_, false, false);
  delay_.set_range(0, AutoAnswerScreenModel::kDelayMax);
  delay_.set_increments(5, 5);
  delay_.set_digits(0);
  delay_.set_draw_value(false);
  VelkiraAccessible::setName(delay_, "Demora antes de atender");
  Gtk::Box* delayRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  delayRow->pack_start(delay_, true, true);
  delayValue_.set_width_chars(10);
  delayRow->pack_start(delayValue_, false, false);
  machineBox_.pack_start(*delayRow, false, false);
  machineCard_.setChild(withInset(machineBox_));
  pack_start(machineCard_, false, false);

  // The greeting.
  sectionHeading(greetingHeading_, "GRABACIÓN");
  greetingBox_.pack_start(greetingHeading_, false, false);
  greetingLabel_.set_text("Lo que escucha quien llama");
  greetingLabel_.set_xalign(0);
  greetingBox_.pack_start(greetingLabel_, false, false);
  VelkiraAccessible::setName(greeting_, "Lo que escucha quien llama");
  greetingBox_.pack_start(greeting_, false, false);
  // The theme's buttons, as on the other screens (not GTK's stock grey).
  applyButtonStyle(recordNew_, VelkiraButtonStyle::outlined);
  applyButtonStyle(manage_, VelkiraButtonStyle::outlined);
  greetingButtons_.pack_end(manage_, false, false);
  greetingButtons_.pack_end(recordNew_, false, false);
  greetingBox_.pack_start(greetingButtons_, false, false);
  greetingCard_.setChild(withInset(greetingBox_));
  pack_start(greetingCard_, false, false);

  // After the greeting.
  sectionHeading(afterHeading_, "AL TERMINAR EL MENSAJE");
  afterBox_.pack_start(afterHeading_, false, false);
  for (std::size_t i = 0; i < after_.size(); ++i) {
    const AfterMessage what = kAfterMessages[i];
    after_[i].set_group(afterGroup_);
    std::string text = labelOf(what);
    if (*detailOf(what)) text += "\n" + std::string(detailOf(what));
    after_[i].set_label(text);
    VelkiraAccessible::setName(after_[i], labelOf(what));
    afterBox_.pack_start(after_[i], false, false);
    after_[i].signal_toggled().connect([this, i, what] {
      if (applying_ || !after_[i].get_active()) return;
      save(AutoAnswerScreenModel::withAfter(config(), what));
    });
  }
  limitTitle_.set_xalign(0);
  limitTitle_.set_no_show_all(true);
  afterBox_.pack_start(limitTitle_, false, false);
  limit_.set_range(AutoAnswerScreenModel::kRecordMin, AutoAnswerScreenModel::kRecordMax);
  limit_.set_increments(15, 15);
  limit_.set_digits(0);
  limit_.set_draw_value(false);
  VelkiraAccessible::setName(limit_, "Duración máxima del mensaje");
  Gtk::Box* limitRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  limitRow->pack_start(limit_, true, true);
  limitValue_.set_width_chars(10);
  limitRow->pack_start(limitValue_, false, false);
  limitRow->set_no_show_all(true);
  limit_.show();
  limitValue_.show();
  afterBox_.pack_start(*limitRow, false, false);
  afterCard_.setChild(withInset(afterBox_));
  pack_start(afterCard_, false, false);

  switch_.property_active().signal_changed().connect([this] {
    if (applying_) return;
    save(AutoAnswerScreenModel::withEnabled(config(), switch_.get_active()));
  });
  // A drag or a key moves a slider between its divisions only: GTK gives any
  // value in between, which would store 23 s.
  delay_.signal_change_value().connect(
      [this](Gtk::ScrollType, double value) {
        delay_.set_value(AutoAnswerScreenModel::snappedDelay(value));
        return true;
      },
      false);
  limit_.signal_change_value().connect(
      [this](Gtk::ScrollType, double value) {
        limit_.set_value(AutoAnswerScreenModel::snappedMaxRecord(value));
        return true;
      },
      false);
  delay_.signal_value_changed().connect([this] {
    if (applying_) return;
    save(AutoAnswerScreenModel::withDelay(config(), delay_.get_value()));
  });
  limit_.signal_value_changed().connect([this] {
    if (applying_) return;
    save(AutoAnswerScreenModel::withMaxRecord(config(), limit_.get_value()));
  });
  VelkiraFormWheel::passToForm(greeting_);
  greeting_.signal_changed().connect([this] {
    if (applying_ || greeting_.get_active_row_number() < 0) return;
    save(AutoAnswerScreenModel::withGreetingItem(config(), library(),
                                                 greeting_.get_active_row_number()));
  });
  recordNew_.signal_clicked().connect([this] {
    if (!links_.recordNew) return;
    links_.recordNew([this, alive = scope_.token()](const Greeting& greeting) {
      if (!alive.expired()) recorded(greeting);
    });
  });
  manage_.signal_clicked().connect([this] {
    if (links_.manageGreetings) links_.manageGreetings();
  });

  scope_.watch(autoAnswerProvider, [this](const auto&) { refresh(); });
  scope_.watch(greetingsProvider, [this](const auto&) { refresh(); });
}

ScreenHeading AutoAnswerScreen::heading() const {
  return ScreenHeading{AutoAnswerScreenModel::kTitle, line_.title(), {}};
}

AutoAnswerConfig AutoAnswerScreen::config() const {
  return scope_.container().notifier(autoAnswerProvider).of(line_.id);
}

const GreetingLibrary& AutoAnswerScreen::library() const {
  return scope_.container().read(greetingsProvider);
}

void AutoAnswerScreen::save(const AutoAnswerConfig& config) {
  platform::detach(scope_.container().notifier(autoAnswerProvider).save(line_.id, config));
}

// A greeting recorded from here is this line's own, unless it became the
// general one (the first greeting does), which the line already follows.
void AutoAnswerScreen::recorded(const Greeting& greeting) {
  if (auto updated = AutoAnswerScreenModel::afterNewGreeting(config(), library(), greeting)) {
    save(*updated);
  }
}

void AutoAnswerScreen::refresh() {
  apply(AutoAnswerScreenModel::present(config(), library()));
}

void AutoAnswerScreen::apply(const AutoAnswerScreenState& s) {
  const AutoAnswerScreenState previous = state_;
  state_ = s;
  applying_ = true;
  switch_.set_active(s.switchOn);
  switch_.set_sensitive(!s.switchLocked);
  switchSubtitle_.set_text(s.switchSubtitle);
  delayTitle_.set_text(s.delayTitle);
  delay_.set_value(s.delaySeconds);
  delayValue_.set_text(s.delayValueLabel);

  if (previous.greetingItems != s.greetingItems || greeting_.get_active_row_number() < 0) {
    greeting_.remove_all();
    for (const std::string& item : s.greetingItems) greeting_.append(item);
  }
  greeting_.set_active(s.selectedGreeting);
  if (!s.playPath) {
    if (play_) greetingButtons_.remove(*play_);
    play_.reset();
  } else if (!play_ || play_->path() != *s.playPath) {
    if (play_) greetingButtons_.remove(*play_);
    play_ = std::make_unique<AudioPlayButton>(scope_.container(), *s.playPath, true);
    applyButtonStyle(*play_, VelkiraButtonStyle::outlined);
    greetingButtons_.pack_start(*play_, false, false);
    play_->show_all();
  }

  after_[static_cast<std::size_t>(s.after)].set_active(true);
  limitTitle_.set_text(s.recordLimitTitle);
  limit_.set_value(s.maxRecordSeconds);
  limitValue_.set_text(s.recordLimitValueLabel);
  limitTitle_.set_visible(s.showRecordLimit);
  if (Gtk::Widget* row = limit_.get_parent()) row->set_visible(s.showRecordLimit);
  applying_ = false;
}

}  // namespace tavrin
