/*
 * Builds a scrolling column with the system notice, the global switch, a switch for each channel
 * registered at that moment and a test button, and keeps the switches in step with
 * VelkiraSystemNotifications. A flip by the operator goes out as a detached set call, and changes
 * come back through two notifiers that both run refresh. updating_ is raised while refresh writes
 * the switches, so its writes are not taken for flips. Rows are made once, in the constructor, and
 * refresh only updates them. The test is a coroutine that can outlast the screen, so it checks a
 * weak pointer before showing a toast on it.
 */
#include "velkira/src/ui/notifications/velkira_notification_settings_screen.h"

#include "velkira/src/ui/theme/velkira_stylesheet.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include "velkira/src/i18n/velkira_i18n.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/theme/velkira_haptic_x.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace {

constexpr VelkiraIcon kActiveIcon{0xE7F7};  // notifications active
constexpr VelkiraIcon kNoneIcon{0xE7F5};    // notifications none
constexpr VelkiraIcon kSendIcon{0xE163};

std::string t(const char* key, const char* fallback) {
  return VelkiraI18n::translate(key, fallback);
}

// The screen's own weights and colours over the theme's text styles (which
// give the sizes, times the profile's font scale): section headers grey at
// 12 and 700; the global switch's title at 700 and its line at 12 in the
// on-surface-variant colour; a channel's title at 14 and 600 and its line at
// 11 in that colour; the test button outlined, padded 24 by 8, corners 4.
void installSettingsStyle() {
  // One flag for the whole process: every screen built passes the same variable, so its value
  // carries over from the screen before.
  static bool installed = false;
  installStylesheetOnce(
      installed,
      "label.velkira-notif-section { font-weight: 700; color: #9e9e9e; }\n"
      "label.velkira-notif-master-title { font-weight: 700; }\n"
      "label.velkira-notif-channel-title { font-weight: 600; }\n"
      "label.velkira-notif-master-line { color: @velkira_on_surface_variant; }\n"
      "label.velkira-notif-channel-line { font-weight: 400; color: @velkira_on_surface_variant; "
      "}\n"
      "button.velkira-notif-test { padding: 8px 24px; border-radius: 4px; }\n");
}

Gtk::Label* sectionHeader(const std::string& text) {
  // Managed: the container the label is packed into owns it, so the caller has to pack what it
  // gets.
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0);
  label->set_margin_bottom(4);
  label->get_style_context()->add_class("velkira-text-label-medium");
  label->get_style_context()->add_class("velkira-notif-section");
  return label;
}

// Icon, title and optional subtitle, with the switch at the end; master: the
// global switch's row, else a channel's.
Gtk::Box* switchRow(VelkiraIcon icon, const std::string& title,
                    const std::optional<std::string>& subtitle, Gtk::Switch& toggle, bool master) {
  // The row, icon and labels are managed and go with their container. The switch is the caller's
  // own object and is only packed here, so it must live as long as the row is in use.
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  auto* glyph = Gtk::manage(new VelkiraIconView(icon, 22));
  glyph->set_valign(Gtk::ALIGN_CENTER);
  row->pack_start(*glyph, false, false);
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->set_xalign(0);
  titleLabel->get_style_context()->add_class("velkira-text-title-small");
  titleLabel->get_style_context()->add_class(master ? "velkira-notif-master-title"
                                                    : "velkira-notif-channel-title");
  texts->pack_start(*titleLabel, false, false);
  if (subtitle) {
    auto* sub = Gtk::manage(new Gtk::Label(*subtitle));
    sub->set_xalign(0);
    // The screen does not scroll sideways, so a long description has to wrap; on one line it would
    // raise the minimum width of the whole column.
    sub->set_line_wrap(true);
    sub->get_style_context()->add_class(master ? "velkira-text-body-small"
                                               : "velkira-text-label-small");
    sub->get_style_context()->add_class(master ? "velkira-notif-master-line"
                                               : "velkira-notif-channel-line");
    texts->pack_start(*sub, false, false);
  }
  row->pack_start(*texts, true, true);
  toggle.set_valign(Gtk::ALIGN_CENTER);
  // The switch has no text of its own; the row's title becomes its accessible name.
  VelkiraAccessible::setName(toggle, title);
  row->pack_end(toggle, false, false);
  return row;
}

}  // namespace

VelkiraNotificationSettingsScreen::VelkiraNotificationSettingsScreen() {
  installSettingsStyle();
  // No horizontal scrolling: the column is fitted to the width of the screen, which is what makes
  // the wrapped lines break there. Only the height scrolls.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(16);
  column_.set_margin_bottom(16);
  column_.pack_start(notice_, false, false);

  column_.pack_start(
      *sectionHeader(t("notifications.section_general", "NOTIFICACIONES DEL SISTEMA")), false,
      false);
  auto* master = switchRow(
      kActiveIcon, t("notifications.master_title", "Permitir Notificaciones"),
      t("notifications.master_desc", "Recibe avisos y alertas del sistema en este dispositivo."),
      global_, /*master=*/true);
  auto* masterCard = Gtk::manage(new VelkiraCard(master));
  masterCard->set_margin_bottom(24);
  column_.pack_start(*masterCard, false, false);

  const auto registered = VelkiraSystemNotifications::registeredChannels();
  // With no channel registered the whole section is left out, header included, and the loop in
  // refresh has no rows to go through.
  if (!registered.empty()) {
    channelsBox_.pack_start(
        *sectionHeader(t("notifications.section_channels", "CATEGORÍAS Y CANALES")), false, false);
    bool first = true;
    for (const auto& channel : registered) {
      auto row = std::make_unique<ChannelRow>();
      row->channel = channel;
      // A separator goes before each row but the first, so three channels get two separators and
      // none stands at either end.
      if (!first) channelsList_.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
      first = false;
      std::optional<std::string> description;
      if (channel.description) {
        // The channel's own text serves as both key and fallback, so a description that is no
        // translation key is shown as written. The title below is treated the same way.
        description = VelkiraI18n::translate(*channel.description, *channel.description);
      }
      channelsList_.pack_start(
          *switchRow(kNoneIcon, VelkiraI18n::translate(channel.title, channel.title), description,
                     row->toggle, /*master=*/false),
          false, false);
      // The handler keeps a plain pointer to the row. It stays valid when the unique_ptr moves
      // into channels_ and when that vector grows, because the ChannelRow itself stays where it
      // was allocated; holding rows by value would move the switches already packed.
      ChannelRow* raw = row.get();
      row->toggle.property_active().signal_changed().connect([this, raw] {
        // The signal fires for set_active calls as well as for clicks. Without this return,
        // refresh would send each value it has just read back as a new setting, with a haptic for
        // each.
        if (updating_) return;
        VelkiraHapticX::trigger(VelkiraHaptic::selection);
        platform::detach(VelkiraSystemNotifications::setChannelEnabled(raw->channel.id,
                                                                       raw->toggle.get_active()));
      });
      channels_.push_back(std::move(row));
    }
    auto* channelsCard = Gtk::manage(new VelkiraCard(&channelsList_));
    channelsCard->set_margin_bottom(24);
    channelsBox_.pack_start(*channelsCard, false, false);
    column_.pack_start(channelsBox_, false, false);
  }

  auto* testBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  testBox->pack_start(*Gtk::manage(new VelkiraIconView(kSendIcon, 18)), false, false);
  const std::string testLabel = t("notifications.test_btn", "Probar Notificación del Sistema");
  testBox->pack_start(*Gtk::manage(new Gtk::Label(testLabel)), false, false);
  test_.add(*testBox);
  test_.set_halign(Gtk::ALIGN_CENTER);
  applyButtonStyle(test_, VelkiraButtonStyle::outlined);
  test_.get_style_context()->add_class("velkira-notif-test");
  // The button's child is a box with an icon and a label, so the accessible name is given
  // explicitly.
  VelkiraAccessible::setName(test_, testLabel);
  column_.pack_start(test_, false, false);
  add(column_);
  // The notice has set no-show-all on itself, so this call passes it by and it stays hidden until
  // its own check has something to present.
  show_all();

  global_.property_active().signal_changed().connect([this] {
    if (updating_) return;
    VelkiraHapticX::trigger(VelkiraHaptic::selection);
    platform::detach(VelkiraSystemNotifications::setGlobalEnabled(global_.get_active()));
  });
  test_.signal_clicked().connect([this] { platform::detach(sendTestNotification()); });
  // Both listeners ignore the values they are handed and re-read everything, since a channel row
  // depends on the global switch as well as on its own preference.
  globalSub_ = VelkiraSystemNotifications::globalEnabledNotifier().addListener(
      [this](const bool&, const bool&) { refresh(); });
  channelsSub_ = VelkiraSystemNotifications::channelPreferencesNotifier().addListener(
      [this](const auto&, const auto&) { refresh(); });
  // The switches were built in GTK's default position, off; this gives them their real state
  // before the screen is first shown.
  refresh();
}

// Members are destroyed in reverse order of declaration, so alive_, the last one, goes first. A
// test still waiting then finds its weak pointer expired.
VelkiraNotificationSettingsScreen::~VelkiraNotificationSettingsScreen() = default;

std::string VelkiraNotificationSettingsScreen::stackTitle() const {
  return t("notifications.title", "Notificaciones del Sistema");
}

std::optional<std::string> VelkiraNotificationSettingsScreen::stackSubtitle() const {
  return t("notifications.subtitle", "Avisos, alertas y categorías");
}

// Writes the whole state to the switches. It can be called at any time after the rows exist, and
// repeating it with nothing changed has no further effect.
void VelkiraNotificationSettingsScreen::refresh() {
  const bool on = VelkiraSystemNotifications::globalEnabled();
  const auto prefs = VelkiraSystemNotifications::channelPreferencesNotifier().state();
  // Has to be up before the first set_active and down only after the last, as each changed switch
  // runs its handler at once, inside the call.
  updating_ = true;
  global_.set_active(on);
  for (auto& row : channels_) {
    bool value;
    if (on) {
      value = VelkiraSystemNotifications::isChannelEnabled(row->channel.id);
    } else {
      // With the global switch off, the stored choice is read straight from the preferences. A
      // channel stored as false shows off; one with no entry and defaultEnabled true shows on,
      // though neither can be changed until the global switch is on again.
      auto it = prefs.find(row->channel.id);
      value = it != prefs.end() ? it->second : row->channel.defaultEnabled;
    }
    row->toggle.set_active(value);
    row->toggle.set_sensitive(on);
  }
  updating_ = false;
  // set_sensitive locks just the switches; the opacity also dims the titles, descriptions and
  // separators. The section's header is outside this list and keeps its full strength.
  channelsList_.set_opacity(on ? 1.0 : 0.5);
}

platform::Task<void> VelkiraNotificationSettingsScreen::sendTestNotification() {
  // Taken before the first wait, while the screen is still there. Up to each later check the
  // coroutine uses only locals and static calls, so it can go on without the screen.
  std::weak_ptr<int> alive = alive_;
  VelkiraHapticX::trigger(VelkiraHaptic::selection);
  auto permitted = VelkiraSystemNotifications::hasPermission();
  bool allowed = co_await permitted;
  // Permission is requested only when it is missing, and a refusal ends the test here: no
  // notification is attempted, and the warning appears only if the screen still exists.
  if (!allowed) {
    auto asking = VelkiraSystemNotifications::requestPermission();
    allowed = co_await asking;
    if (!allowed) {
      if (!alive.expired()) {
        VelkiraToast::show(*this,
                           t("notifications.permission_denied",
                             "Permiso de notificaciones denegado en el sistema."),
                           ToastType::warning);
      }
      co_return;
    }
  }
  const auto registered = VelkiraSystemNotifications::registeredChannels();
  // The test goes out under the first registered channel, or under none when the list is empty.
  std::optional<std::string> channel;
  if (!registered.empty()) channel = registered.front().id;
  auto showing = VelkiraSystemNotifications::show(
      t("notifications.test_title", "Notificación de Prueba"),
      t("notifications.test_body",
        "El sistema de notificaciones está configurado y funcionando correctamente."),
      channel, 99999);
  const bool shown = co_await showing;
  if (alive.expired()) co_return;
  // With no service on the bus the desktop drops the notification whatever
  // was answered: the test says so instead of a success or a silencing.
  auto asking = VelkiraSystemNotifications::osStatus();
  const VelkiraOsNotificationStatus status = co_await asking;
  // Checked again because the status query is another wait, during which the screen may have been
  // closed; all the toasts below need it.
  if (alive.expired()) co_return;
  if (status == VelkiraOsNotificationStatus::noService) {
    VelkiraToast::show(*this,
                       t("notifications.test_no_service",
                         "No hay servicio de notificaciones en este escritorio: la prueba no se "
                         "puede mostrar."),
                       ToastType::warning);
  } else if (shown) {
    VelkiraToast::show(*this, t("notifications.test_sent", "Notificación de prueba enviada."),
                       ToastType::success);
  } else {
    VelkiraToast::show(*this,
                       t("notifications.test_silenced",
                         "La notificación fue silenciada por tus preferencias actuales."),
                       ToastType::info);
  }
}
