#pragma once
// SettingsScreen: the settings section's root - titled groups of cards, each
// a tile that opens another feature's screen in this stack, or a switch or
// drop-down that writes another feature's setting - and the about card. It
// stores nothing: every line follows its owner's state.
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "src/features/audio/domain/audio_profile.h"
#include "src/features/settings/widgets/settings_tile.h"
#include "velkira/src/notifications/velkira_os_notification_status.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

// "Nuevo perfil de audio" (without a profile) or "Editar perfil de audio",
// as the settings stack shows it; it closes itself after a save or a delete.
VelkiraStackablePtr audioProfileEditorScreen(platform::state::Container& container,
                                             std::optional<AudioProfile> profile);

class SettingsScreen : public Gtk::ScrolledWindow, public VelkiraStackable {
 public:
  static constexpr const char* kTitle = "Ajustes";

  explicit SettingsScreen(platform::state::Container& container);
  ~SettingsScreen() override;

  std::string stackTitle() const override { return kTitle; }
  Gtk::Widget* stackContent() override { return this; }

  // Asks the desktop again what it does with notifications (what a return to
  // the window does).
  void checkNotifications();

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  // The health checks are watched only while the screen is on screen: they
  // rest (and are discarded) while another section or screen is shown.
  void on_map() override;
  void on_unmap() override;

 private:
  Gtk::Box& group(const char* title);
  Gtk::Box& card(Gtk::Box& group);
  SettingsTile& tile(Gtk::Box& card, VelkiraIcon icon, const char* title, SettingsTile::Kind kind);
  void build();
  void showAccounts();

  platform::state::Container& container_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box* windowGroup_ = nullptr;
  SettingsTile* accounts_ = nullptr;
  SettingsTile* notificationsTile_ = nullptr;
  SettingsTile* healthTile_ = nullptr;
  Gtk::ComboBoxText jitter_;
  bool updatingJitter_ = false;
  std::optional<VelkiraOsNotificationStatus> osStatus_;
  bool checkedOnce_ = false;
  sigc::connection activeWatch_;
  platform::Subscription healthWatch_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
