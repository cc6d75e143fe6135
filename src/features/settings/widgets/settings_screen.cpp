#include "src/features/settings/widgets/settings_screen.h"
#include "src/features/account/widgets/account_screens.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "src/features/history/widgets/history_screen.h"

#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <vector>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/account/widgets/password_storage_tile.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/call_audio_settings_notifier.h"
#include "src/features/audio/data/key_tone_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/widgets/audio_profile_editor.h"
#include "src/features/audio/widgets/audio_profiles_screen.h"
#include "src/features/autoanswer/data/auto_answer_repository.h"
#include "src/features/backup/widgets/backup_section.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/diagnostics/data/diagnostic_report.h"
#include "src/features/diagnostics/presentation/health_provider.h"
#include "src/features/diagnostics/widgets/diagnostic_log_screen.h"
#include "src/features/diagnostics/widgets/health_screen.h"
#include "src/features/feature_codes/widgets/feature_codes_screen.h"
#include "src/features/lines/data/line_modes_repository.h"
#include "src/features/lines/widgets/line_actions_screen.h"
#include "src/features/settings/presentation/settings_summaries.h"
#include "src/features/settings/widgets/greeting_screens.h"
#include "src/features/settings/widgets/hosted_screen.h"
#include "src/features/shortcuts/widgets/keyboard_shortcuts_screen.h"
#include "src/features/tray/data/tray_setting_notifier.h"
#include "src/features/tray/presentation/tray_service.h"
#include "velkira/src/notifications/velkira_system_notifications.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/notifications/velkira_notification_settings_screen.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_logo.h"
#include "velkira/src/ui/widgets/velkira_modal.h"

namespace tavrin {
namespace {

namespace s = settings_summaries;

// Material symbols by meaning.
constexpr VelkiraIcon kAccountsIcon{0xF02E};     // manage accounts
constexpr VelkiraIcon kCentralsIcon{0xE875};     // dns
constexpr VelkiraIcon kGreetingsIcon{0xE0D9};    // voicemail
constexpr VelkiraIcon kLineActionsIcon{0xE8B8};  // settings
constexpr VelkiraIcon kOneAtATimeIcon{0xE627};   // sync / one by one
constexpr VelkiraIcon kAudioIcon{0xE429};        // tune
constexpr VelkiraIcon kKeyToneIcon{0xE0BC};      // dialpad
constexpr VelkiraIcon kJitterIcon{0xE1B8};       // graphic eq
constexpr VelkiraIcon kEchoIcon{0xE023};         // hearing
constexpr VelkiraIcon kCodesIcon{0xE0B0};        // call
constexpr VelkiraIcon kCloseIcon{0xE5CD};        // close
constexpr VelkiraIcon kMinimizeIcon{0xE931};     // minimize
constexpr VelkiraIcon kBellIcon{0xE7F7};         // notifications active
constexpr VelkiraIcon kBellOffIcon{0xE7F6};      // notifications off
constexpr VelkiraIcon kShortcutsIcon{0xE312};    // keyboard
constexpr VelkiraIcon kClearIcon{0xE16C};        // delete sweep
constexpr VelkiraIcon kHealthIcon{0xE1D5};       // health and safety

constexpr const char* kCredits =
    "Softphone SIP para centrales Asterisk\n"
    "Hecho para operadoras y recepciones que atienden muchas líneas\n"
    "Sobre liblinphone, GTK y SQLite, con software libre";

void openAudioProfiles(platform::state::Container& c, Gtk::Widget& from) {
  auto holder = std::make_shared<Gtk::Widget*>(nullptr);
  auto* screen = new AudioProfilesScreen(c, [&c, holder](std::optional<AudioProfile> profile) {
    if (!*holder) return;
    openSubscreen(**holder, audioProfileEditorScreen(c, std::move(profile)));
  });
  *holder = screen;
  openSubscreen(from, std::make_shared<HostedScreen>(
                          std::unique_ptr<Gtk::Widget>(screen),
                          [screen] { return screen->stackTitle(); }, false));
}

}  // namespace

VelkiraStackablePtr audioProfileEditorScreen(platform::state::Container& c,
                                             std::optional<AudioProfile> profile) {
  auto editorHolder = std::make_shared<Gtk::Widget*>(nullptr);
  auto* editor = new AudioProfileEditor(c, std::move(profile), [editorHolder] {
    if (*editorHolder) VelkiraNav::pop(**editorHolder);
  });
  *editorHolder = editor;
  auto hosted = std::make_shared<HostedScreen>(std::unique_ptr<Gtk::Widget>(editor),
                                               [editor] { return editor->stackTitle(); }, false);
  hosted->setUnsavedChanges([editor] { return editor->model().state().hasUnsavedChanges(); });
  return hosted;
}

namespace {

void openNotificationSettings(Gtk::Widget& from) {
  openSubscreen(from, std::make_shared<VelkiraNotificationSettingsScreen>());
}

void openHealth(platform::state::Container& c, Gtk::Widget& from) {
  HealthScreenLinks links;
  links.openLog = [&c](Gtk::Widget& at) {
    auto* log = new DiagnosticLogScreen(c);
    openSubscreen(
        at, std::make_shared<HostedScreen>(
                std::unique_ptr<Gtk::Widget>(log), [log] { return log->stackTitle(); }, false));
  };
  links.openNotificationSettings = [](Gtk::Widget& at) { openNotificationSettings(at); };
  links.openAccounts = [&c](Gtk::Widget& at) { openSubscreen(at, accountsSettingsScreen(c)); };
  links.openAudio = [&c](Gtk::Widget& at) { openAudioProfiles(c, at); };
  auto* screen = new HealthScreen(c, links);
  openSubscreen(from, std::make_shared<HostedScreen>(
                          std::unique_ptr<Gtk::Widget>(screen),
                          [screen] { return screen->stackTitle(); }, true));
}

}  // namespace

SettingsScreen::SettingsScreen(platform::state::Container& container)
    : container_(container), scope_(container) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  get_style_context()->add_class("tavrin-settings-screen");
  column_.set_margin_start(16);
  column_.set_margin_end(16);
  column_.set_margin_top(8);
  column_.set_margin_bottom(24);
  build();
  add(column_);
  show_all();
}

SettingsScreen::~SettingsScreen() {
  activeWatch_.disconnect();
  healthWatch_.cancel();
}

void SettingsScreen::on_map() {
  Gtk::ScrolledWindow::on_map();
  if (healthWatch_.active()) return;
  healthWatch_ = container_.listen(
      healthChecksProvider, [this](const HealthChecksState&, const HealthChecksState& next) {
        healthTile_->setSubtitle(s::health(next));
      });
  healthTile_->setSubtitle(s::health(container_.read(healthChecksProvider)));
}

void SettingsScreen::on_unmap() {
  healthWatch_.cancel();
  Gtk::ScrolledWindow::on_unmap();
}

Gtk::Box& SettingsScreen::group(const char* title) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  box->set_margin_top(16);
  if (title) {
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->set_xalign(0);
    heading->set_margin_start(4);
    heading->get_style_context()->add_class("velkira-text-label-medium");
    heading->get_style_context()->add_class("dim-label");
    box->pack_start(*heading, false, false);
  }
  column_.pack_start(*box, false, false);
  return *box;
}

Gtk::Box& SettingsScreen::card(Gtk::Box& group) {
  auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  group.pack_start(*Gtk::manage(new VelkiraCard(rows, std::nullopt, VelkiraEdgeInsets::all(8))),
                   false, false);
  return *rows;
}

SettingsTile& SettingsScreen::tile(Gtk::Box& card, VelkiraIcon icon, const char* title,
                                   SettingsTile::Kind kind) {
  if (!card.get_children().empty()) {
    card.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
  }
  auto* t = Gtk::manage(new SettingsTile(icon, title, kind));
  card.pack_start(*t, false, false);
  return *t;
}

void SettingsScreen::showAccounts() {
  if (!accounts_) return;
  accounts_->setSubtitle(s::accounts(static_cast<int>(container_.read(accountsProvider).size()),
                                     static_cast<int>(container_.read(centralsProvider).size())));
}

void SettingsScreen::build() {
  using Kind = SettingsTile::Kind;
  platform::state::Container& c = container_;

  // CUENTAS
  {
    Gtk::Box& g = group("CUENTAS");
    Gtk::Box& k = card(g);
    SettingsTile& accounts = tile(k, kAccountsIcon, "Cuentas SIP", Kind::opens);
    accounts_ = &accounts;
    accounts.onClicked([this, &c] { openSubscreen(*this, accountsSettingsScreen(c)); });
    scope_.watch(accountsProvider, [this](const auto&) { showAccounts(); });
    scope_.watch(centralsProvider, [this](const auto&) { showAccounts(); });
    k.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* passwords = Gtk::manage(new PasswordStorageTile(c));
    passwords->set_margin_start(10);  // in line with the tiles around it
    passwords->set_margin_end(4);
    k.pack_start(*passwords, false, false);
    SettingsTile& centrals = tile(k, kCentralsIcon, "Centrales", Kind::opens);
    centrals.setSubtitle("Dónde se registran las cuentas: host, puerto y transporte");
    centrals.onClicked([this, &c] { openSubscreen(*this, centralsScreen(c)); });
    SettingsTile& greetings = tile(k, kGreetingsIcon, "Grabaciones del contestador", Kind::opens);
    greetings.onClicked([this, &c] { openGreetings(c, *this); });
    scope_.watch(greetingsProvider, [&greetings](const GreetingLibrary& library) {
      greetings.setSubtitle(s::greetings(library));
    });
  }
  // LÍNEAS
  {
    Gtk::Box& g = group("LÍNEAS");
    Gtk::Box& k = card(g);
    SettingsTile& actions = tile(k, kLineActionsIcon, "Acciones de las líneas", Kind::opens);
    actions.onClicked([this, &c] { openSubscreen(*this, std::make_shared<LineActionsScreen>(c)); });
    scope_.watch(visibleLineActionsProvider, [&actions](const LineActionSet& visible) {
      actions.setSubtitle(s::lineActions(visible));
    });
    SettingsTile& one = tile(k, kOneAtATimeIcon, s::kOneAtATime.title, Kind::toggle);
    scope_.watch(autoAnswerOneAtATimeProvider, [&one](bool on) {
      one.setValue(on);
      one.setSubtitle(s::kOneAtATime.lineFor(on));
    });
    one.onToggled(
        [&c](bool on) { platform::detach(c.notifier(autoAnswerOneAtATimeProvider).set(on)); });
  }
  // AUDIO
  {
    Gtk::Box& g = group("AUDIO");
    Gtk::Box& k = card(g);
    SettingsTile& profiles = tile(k, kAudioIcon, "Perfiles de audio y timbres", Kind::opens);
    profiles.onClicked([this, &c] { openAudioProfiles(c, *this); });
    auto showAudio = [&profiles, &c](const auto&) {
      profiles.setSubtitle(
          s::audio(c.read(audioSettingsProvider), c.read(ringtoneSettingsProvider)));
    };
    scope_.watch(audioSettingsProvider, showAudio);
    scope_.watch(ringtoneSettingsProvider, showAudio);
    SettingsTile& keyTone = tile(k, kKeyToneIcon, s::kKeyTone.title, Kind::toggle);
    scope_.watch(keyToneProvider, [&keyTone](bool on) {
      keyTone.setValue(on);
      keyTone.setSubtitle(s::kKeyTone.lineFor(on));
    });
    keyTone.onToggled([&c](bool on) { platform::detach(c.notifier(keyToneProvider).set(on)); });

    Gtk::Box& audioCard = card(g);
    // Its drop-down below is the control; the tile itself opens nothing.
    SettingsTile& jitter = tile(audioCard, kJitterIcon, "Colchón de audio", Kind::info);
    jitter.setSubtitle(
        "Más grande: menos cortes al empezar la llamada o cuando la central manda el audio a los "
        "saltos, pero más demora en la conversación. Vale desde la próxima llamada.");
    for (int ms : kJitterBufferChoices)
      jitter_.append(std::to_string(ms), s::jitterBufferLabel(ms));
    jitter_.set_halign(Gtk::ALIGN_START);
    jitter_.set_margin_start(48);
    jitter_.set_margin_bottom(6);
    VelkiraAccessible::setName(jitter_, "Colchón de audio");
    audioCard.pack_start(jitter_, false, false);
    SettingsTile& echo = tile(audioCard, kEchoIcon, s::kEchoCancellation.title, Kind::toggle);
    scope_.watch(callAudioSettingsProvider, [this, &echo](const CallAudioSettings& settings) {
      updatingJitter_ = true;
      jitter_.set_active_id(std::to_string(settings.jitterBufferMs));
      updatingJitter_ = false;
      echo.setValue(settings.echoCancellation);
      echo.setSubtitle(s::kEchoCancellation.lineFor(settings.echoCancellation));
    });
    VelkiraFormWheel::passToForm(jitter_);
    jitter_.signal_changed().connect([this, &c] {
      if (updatingJitter_ || jitter_.get_active_id().empty()) return;
      platform::detach(c.notifier(callAudioSettingsProvider)
                           .setJitterBuffer(std::stoi(jitter_.get_active_id())));
    });
    echo.onToggled([&c](bool on) {
      platform::detach(c.notifier(callAudioSettingsProvider).setEchoCancellation(on));
    });
  }
  // CENTRAL
  {
    Gtk::Box& g = group("CENTRAL");
    Gtk::Box& k = card(g);
    SettingsTile& codes = tile(k, kCodesIcon, "Códigos de la central", Kind::opens);
    codes.setSubtitle("Buzón, desvíos, colas, captura y códigos en llamada");
    codes.onClicked([this, &c] { openSubscreen(*this, std::make_shared<FeatureCodesScreen>(c)); });
  }
  // VENTANA, only while the tray shows an icon.
  {
    Gtk::Box& g = group("VENTANA");
    windowGroup_ = &g;
    Gtk::Box& k = card(g);
    SettingsTile& close = tile(k, kCloseIcon, s::kCloseToTray.title, Kind::toggle);
    scope_.watch(closeToTrayProvider, [&close](bool on) {
      close.setValue(on);
      close.setSubtitle(s::kCloseToTray.lineFor(on));
    });
    close.onToggled([&c](bool on) { platform::detach(c.notifier(closeToTrayProvider).set(on)); });
    SettingsTile& minimize = tile(k, kMinimizeIcon, s::kMinimizeToTray.title, Kind::toggle);
    scope_.watch(minimizeToTrayProvider, [&minimize](bool on) {
      minimize.setValue(on);
      minimize.setSubtitle(s::kMinimizeToTray.lineFor(on));
    });
    minimize.onToggled(
        [&c](bool on) { platform::detach(c.notifier(minimizeToTrayProvider).set(on)); });
    g.set_no_show_all(true);
    scope_.watch(trayServiceProvider, [&g](const std::shared_ptr<TrayService>& tray) {
      g.set_no_show_all(!tray);
      if (tray) {
        g.show_all();
      } else {
        g.hide();
      }
    });
  }
  // NOTIFICACIONES
  {
    Gtk::Box& g = group("NOTIFICACIONES");
    Gtk::Box& k = card(g);
    SettingsTile& notices = tile(k, kBellIcon, "Notificaciones del sistema", Kind::opens);
    notices.setSubtitle(s::notifications(std::nullopt).text);
    notices.onClicked([this] { openNotificationSettings(*this); });
    notificationsTile_ = &notices;
  }
  // TECLADO Y ATAJOS
  {
    Gtk::Box& g = group("TECLADO Y ATAJOS");
    Gtk::Box& k = card(g);
    SettingsTile& keys = tile(k, kShortcutsIcon, "Atajos de teclado", Kind::opens);
    keys.setSubtitle("Marcado directo en discador, control de llamada y navegación");
    keys.onClicked(
        [this, &c] { openSubscreen(*this, std::make_shared<KeyboardShortcutsScreen>(c)); });
  }
  // EXPORTAR E IMPORTAR
  {
    Gtk::Box& g = group(BackupSection::kGroupTitle);
    g.pack_start(*Gtk::manage(new BackupSection(c)), false, false);
  }
  // DATOS
  {
    Gtk::Box& g = group("DATOS");
    Gtk::Box& k = card(g);
    SettingsTile& clear = tile(k, kClearIcon, "Borrar historial de llamadas", Kind::action);
    clear.onClicked([this, &c] { platform::detach(confirmClearHistory(*this, c)); });
  }
  // ESTADO Y DIAGNÓSTICO
  {
    Gtk::Box& g = group("ESTADO Y DIAGNÓSTICO");
    Gtk::Box& k = card(g);
    SettingsTile& health = tile(k, kHealthIcon, "Estado de la app", Kind::opens);
    health.onClicked([this, &c] { openHealth(c, *this); });
    healthTile_ = &health;
  }
  // About
  {
    Gtk::Box& g = group(nullptr);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    auto* logo = VelkiraLogo::resolveAppLogo(40);
    logo->set_valign(Gtk::ALIGN_START);
    row->pack_start(*logo, false, false);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    // The configured version, the one the diagnostic report names too.
    const std::optional<std::string> version = configuredVersionText();
    auto* title =
        Gtk::manage(new Gtk::Label("Tavrin Diduzav" + (version ? " " + *version : std::string())));
    title->set_xalign(0);
    title->get_style_context()->add_class("velkira-text-title-medium");
    auto* credits = Gtk::manage(new Gtk::Label(kCredits));
    credits->set_xalign(0);
    credits->set_line_wrap(true);
    credits->get_style_context()->add_class("velkira-text-body-small");
    credits->get_style_context()->add_class("dim-label");
    texts->pack_start(*title, false, false);
    texts->pack_start(*credits, false, false);
    row->pack_start(*texts, true, true);
    g.pack_start(*Gtk::manage(new VelkiraCard(row)), false, false);
  }
}

void SettingsScreen::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::ScrolledWindow::on_hierarchy_changed(previousToplevel);
  activeWatch_.disconnect();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!window) return;
  activeWatch_ = window->property_is_active().signal_changed().connect([this, window] {
    if (window->is_active()) checkNotifications();
  });
  if (!checkedOnce_) {
    checkedOnce_ = true;
    checkNotifications();
  }
}

void SettingsScreen::checkNotifications() {
  platform::detach([](SettingsScreen* self, VelkiraAliveToken alive) -> platform::Task<void> {
    auto asking = VelkiraSystemNotifications::osStatus();
    const VelkiraOsNotificationStatus status = co_await asking;
    if (alive.expired()) co_return;
    self->osStatus_ = status;
    const auto line = s::notifications(status);
    self->notificationsTile_->setSubtitle(line.text);
    self->notificationsTile_->setIcon(line.warning ? kBellOffIcon : kBellIcon);
  }(this, scope_.token()));
}

}  // namespace tavrin
