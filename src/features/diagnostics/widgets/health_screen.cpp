#include "src/features/diagnostics/widgets/health_screen.h"

#include "platform/core/debug.h"
#include "src/features/diagnostics/data/diagnostic_log.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "src/features/diagnostics/widgets/diagnostic_report_actions.h"
#include "src/features/diagnostics/widgets/diagnostics_styles.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {

namespace {

::ToastType shown(tavrin::ToastType type) {
  switch (type) {
    case tavrin::ToastType::info:
      return ::ToastType::info;
    case tavrin::ToastType::success:
      return ::ToastType::success;
    case tavrin::ToastType::warning:
      return ::ToastType::warning;
    case tavrin::ToastType::error:
      return ::ToastType::error;
  }
  return ::ToastType::info;
}

void named(Gtk::Button& button, const char* text, VelkiraButtonStyle style) {
  button.set_label(text);
  applyButtonStyle(button, style);
  VelkiraAccessible::setName(button, text);
}

}  // namespace

HealthScreen::HealthScreen(platform::state::Container& container, HealthScreenLinks links)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16),
      links_(std::move(links)),
      summaryRow_(Gtk::ORIENTATION_HORIZONTAL, 12),
      cardsBox_(Gtk::ORIENTATION_VERTICAL, 12),
      logColumn_(Gtk::ORIENTATION_VERTICAL, 8),
      logButtons_(Gtk::ORIENTATION_HORIZONTAL, 8),
      scope_(container) {
  useDiagnosticsStyles();
  get_style_context()->add_class("tavrin-health-screen");
  set_margin_start(24);
  set_margin_end(24);
  set_margin_top(16);
  set_margin_bottom(24);

  summary_.set_xalign(0);
  summary_.set_line_wrap(true);
  summary_.get_style_context()->add_class("velkira-text-title-large");
  summaryRow_.pack_start(summary_, true, true);
  named(recheck_, kHealthRecheckButton, VelkiraButtonStyle::outlined);
  recheck_.set_valign(Gtk::ALIGN_CENTER);
  summaryRow_.pack_end(recheck_, false, false);
  pack_start(summaryRow_, false, false);

  progress_.set_size_request(32, 32);
  progress_.set_halign(Gtk::ALIGN_CENTER);
  progress_.set_margin_top(24);
  progress_.set_margin_bottom(24);
  progress_.set_no_show_all(true);
  pack_start(progress_, false, false);
  cardsBox_.set_no_show_all(true);
  pack_start(cardsBox_, false, false);

  logHeading_.set_text(kSessionLogCardTitle);
  logHeading_.set_xalign(0);
  logHeading_.get_style_context()->add_class("velkira-text-label-large");
  logHeading_.get_style_context()->add_class("tavrin-diag-muted");
  logColumn_.pack_start(logHeading_, false, false);
  logText_.set_xalign(0);
  logText_.set_line_wrap(true);
  logText_.get_style_context()->add_class("velkira-text-body-medium");
  logColumn_.pack_start(logText_, false, false);
  named(export_, kExportButton, VelkiraButtonStyle::filled);
  named(copy_, kCopyButton, VelkiraButtonStyle::outlined);
  named(viewLog_, kShowLogButton, VelkiraButtonStyle::text);
  logButtons_.pack_start(export_, false, false);
  logButtons_.pack_start(copy_, false, false);
  logButtons_.pack_start(viewLog_, false, false);
  logButtons_.set_margin_top(4);
  logColumn_.pack_start(logButtons_, false, false);
  logCard_.setChild(&logColumn_);
  logCard_.set_margin_top(8);
  pack_start(logCard_, false, false);

  recheck_.signal_clicked().connect(
      [this] { scope_.container().notifier(healthChecksProvider).refresh(); });
  export_.signal_clicked().connect(
      [this] { platform::detach(exportDiagnostics(*this, scope_.container(), scope_.token())); });
  copy_.signal_clicked().connect(
      [this] { platform::detach(copyDiagnostics(*this, scope_.container(), scope_.token())); });
  viewLog_.signal_clicked().connect([this] { follow(links_.openLog, "el log"); });
  signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchForeground(); });

  show_all_children();
  scope_.keep(DiagnosticLog::instance().addListener(scope_.guard([this] { showLogCount(); })));
  showLogCount();
}

HealthScreen::~HealthScreen() {
  foreground_.disconnect();
  checksWatch_.cancel();
  scope_.end();
}

void HealthScreen::on_map() {
  Gtk::Box::on_map();
  if (checksWatch_.active()) return;
  platform::state::Container& container = scope_.container();
  checksWatch_ = container.listen(healthChecksProvider, scope_.guard([this](const auto&, const auto& next) {
    show(healthScreenView(next));
  }));
  show(healthScreenView(container.read(healthChecksProvider)));
}

void HealthScreen::on_unmap() {
  checksWatch_.cancel();
  Gtk::Box::on_unmap();
}

void HealthScreen::show(const HealthScreenView& view) {
  summary_.set_text(view.summary);
  progress_.set_visible(!view.showsCards);
  if (view.showsCards) {
    progress_.stop();
  } else {
    progress_.start();
  }
  cardsBox_.set_visible(view.showsCards);
  if (shown_ && shown_->cards == view.cards) {
    shown_ = view;
    return;
  }
  shown_ = view;
  for (auto& card : cards_) cardsBox_.remove(*card);
  cards_.clear();
  for (const HealthCardView& cardView : view.cards) {
    auto card = std::make_unique<HealthCard>(
        cardView, scope_.guard([this](HealthAction action) { run(action); }));
    cardsBox_.pack_start(*card, false, false);
    card->show();
    cards_.push_back(std::move(card));
  }
}

void HealthScreen::showLogCount() {
  logText_.set_text(sessionLogCardText(DiagnosticLog::instance().size()));
}

void HealthScreen::follow(const std::function<void(Gtk::Widget&)>& link, const char* what) {
  if (link) {
    link(*this);
  } else {
    platform::debugPrint(std::string("[Tavrin Diagnostics] Nada abre ") + what + " desde acá");
  }
}

void HealthScreen::run(HealthAction action) {
  switch (action) {
    case HealthAction::notificationSettings:
      follow(links_.openNotificationSettings, "las notificaciones");
      break;
    case HealthAction::osNotificationSettings:
      platform::detach(VelkiraSystemNotifications::openOsSettings());
      break;
    case HealthAction::accounts:
      follow(links_.openAccounts, "las cuentas");
      break;
    case HealthAction::audio:
      follow(links_.openAudio, "el audio");
      break;
    case HealthAction::useKeychain: {
      auto moveBack = [](HealthScreen* self, VelkiraAliveToken alive) -> platform::Task<void> {
        platform::state::Container& container = self->scope_.container();
        const ScreenToast toast = co_await useKeychain(container);
        if (alive.expired()) co_return;
        VelkiraToast::show(*self, toast.message, shown(toast.type));
      };
      platform::detach(moveBack(this, scope_.token()));
      break;
    }
  }
}

void HealthScreen::watchForeground() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (window == watchedWindow_) return;
  foreground_.disconnect();
  watchedWindow_ = window;
  if (!window) return;
  // The application coming back to the foreground: check again.
  foreground_ = window->property_is_active().signal_changed().connect(scope_.guard([this] {
    if (watchedWindow_ && watchedWindow_->is_active()) {
      scope_.container().notifier(healthChecksProvider).refresh();
    }
  }));
}

}  // namespace tavrin
