/*
 * Shows a card about the desktop's notification status, or hides itself when there is nothing to
 * tell. The status is asked for when the notice first enters a window and again whenever that
 * window becomes active; runCheck waits for the answer and present turns it into text, icon and
 * colour. The button starts openSettings, which speaks up only on failure. Both coroutines get a
 * weak pointer beside the plain one to the notice, and must test the first after waiting before
 * they use the second.
 */
#include "velkira/src/ui/notifications/velkira_os_notification_notice.h"

#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/notifications/velkira_os_notification_notice_content.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace {

constexpr VelkiraIcon kOffIcon{0xE7F6};   // notifications off
constexpr VelkiraIcon kInfoIcon{0xE88E};  // info
constexpr VelkiraIcon kOpenIcon{0xE89E};  // open in new

// A warning's card in the theme's error-container colour; the title at 700,
// the body (12, from the text style) in the on-surface-variant colour.
void installNoticeStyle() {
  static bool installed = false;
  installStylesheetOnce(
      installed,
      ".velkira-card.velkira-notice-warning { background-color: @velkira_error_container; }\n"
      "label.velkira-notice-title { font-weight: 700; }\n"
      "label.velkira-notice-body { color: @velkira_on_surface_variant; }\n");
}

}  // namespace

VelkiraOsNotificationNotice::VelkiraOsNotificationNotice()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), icon_(kInfoIcon, 20) {
  installNoticeStyle();
  title_.set_xalign(0);
  title_.set_line_wrap(true);
  title_.get_style_context()->add_class("velkira-text-title-small");
  title_.get_style_context()->add_class("velkira-notice-title");
  body_.set_xalign(0);
  body_.set_line_wrap(true);
  body_.get_style_context()->add_class("velkira-text-body-small");
  body_.get_style_context()->add_class("velkira-notice-body");
  titleRow_.pack_start(icon_, false, false);
  titleRow_.pack_start(title_, true, true);
  content_.pack_start(titleRow_, false, false);
  content_.pack_start(body_, false, false);
  auto* openBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  openBox->pack_start(*Gtk::manage(new VelkiraIconView(kOpenIcon, 18)), false, false);
  const std::string openLabel =
      VelkiraI18n::translate("notifications.os_open_settings", "Abrir configuración del sistema");
  openBox->pack_start(*Gtk::manage(new Gtk::Label(openLabel)), false, false);
  open_.add(*openBox);
  applyButtonStyle(open_, VelkiraButtonStyle::text);
  open_.set_halign(Gtk::ALIGN_END);
  open_.set_margin_top(4);
  // The label sits inside a box with the icon, so the button is given its accessible name
  // directly.
  VelkiraAccessible::setName(open_, openLabel);
  content_.pack_start(open_, false, false);
  card_.setChild(&content_);
  card_.set_margin_bottom(24);
  pack_start(card_, false, false);
  // Keeps a parent's show_all from revealing an empty card before the first status has arrived;
  // present lifts this when it has content.
  set_no_show_all(true);
  // The coroutine receives alive_ as a weak pointer, so a pending call does not keep the notice's
  // token alive after the notice is gone.
  open_.signal_clicked().connect([this] { platform::detach(openSettings(alive_, this)); });
}

VelkiraOsNotificationNotice::~VelkiraOsNotificationNotice() {
  // The window can outlive the notice, and the handler holds a bare this that sigc++ does not
  // track, so the connection has to be cut here.
  activeWatch_.disconnect();
}

void VelkiraOsNotificationNotice::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::Box::on_hierarchy_changed(previousToplevel);
  // Dropped before the new window is looked up: when the notice moves from one window to another,
  // or out of any, the old window must no longer trigger checks.
  activeWatch_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // get_toplevel gives the topmost widget even when that is not a window, as in a tree still being
  // built; then there is nothing to watch yet.
  if (!window) return;
  activeWatch_ = window->property_is_active().signal_changed().connect([this, window] {
    // The property changes on both gaining and losing focus; only gaining it asks again. This
    // picks up a setting the operator changed in the system's own settings before coming back.
    if (window->is_active()) check();
  });
  // Only the first window entered starts a check by itself. After a later move, the next one waits
  // for the new window to become active.
  if (!checkedOnce_) {
    checkedOnce_ = true;
    check();
  }
}

void VelkiraOsNotificationNotice::check() {
  platform::detach(runCheck(alive_, this));
}

platform::Task<void> VelkiraOsNotificationNotice::runCheck(std::weak_ptr<int> alive,
                                                           VelkiraOsNotificationNotice* self) {
  auto asking = VelkiraSystemNotifications::osStatus();
  const VelkiraOsNotificationStatus status = co_await asking;
  // The notice may have been destroyed during the wait; self must not be touched before this test.
  if (alive.expired()) co_return;
  self->present(status);
}

void VelkiraOsNotificationNotice::present(std::optional<VelkiraOsNotificationStatus> status) {
  status_ = status;
  const auto content = VelkiraOsNotificationNoticeContent::of(status);
  // The status is remembered even when it yields no content and the card is hidden.
  if (!content) {
    hide();
    return;
  }
  title_.set_text(content->title);
  body_.set_text(content->body);
  icon_.setIcon(content->warning ? kOffIcon : kInfoIcon);
  auto style = card_.get_style_context();
  if (content->warning) {
    style->add_class("velkira-notice-warning");
  } else {
    // The same card serves every status, so the warning colour left by an earlier one has to be
    // taken off.
    style->remove_class("velkira-notice-warning");
  }
  open_.set_visible(content->offersSettings);
  // show_all does nothing on a widget whose no-show-all flag is set, so the flag is cleared first.
  set_no_show_all(false);
  show_all();
  // show_all has just made every child visible, the button too, so its visibility has to be set
  // after it.
  open_.set_visible(content->offersSettings);
}

platform::Task<void> VelkiraOsNotificationNotice::openSettings(std::weak_ptr<int> alive,
                                                               VelkiraOsNotificationNotice* self) {
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  auto opening = VelkiraSystemNotifications::openOsSettings();
  const bool opened = co_await opening;
  // A successful opening needs no message, and a failed one can be reported only while the notice
  // is there to carry the toast.
  if (opened || alive.expired()) co_return;
  VelkiraToast::show(*self,
                     VelkiraI18n::translate("notifications.os_settings_unavailable",
                                            "Abrí la configuración de notificaciones del "
                                            "sistema a mano."),
                     ToastType::info);
}
