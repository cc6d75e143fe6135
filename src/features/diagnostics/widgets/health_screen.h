#pragma once
// HealthScreen ("Estado de la app"): the health checks as cards, each with the
// button that leads to its fix, and this run's diagnostic log with its export,
// copy and view actions. The content of a stacked side screen: the host shows
// stackTitle() and scrolls the content.
//
// Navigation the screen cannot do itself (opening another screen) goes
// through HealthScreenLinks, which the host fills in; a missing link only
// writes a debug line.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/subscription.h"
#include "platform/state/container.h"
#include "src/features/diagnostics/presentation/health_screen.h"
#include "src/features/diagnostics/widgets/health_card.h"
#include "velkira/src/ui/widgets/velkira_card.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

struct HealthScreenLinks {
  // Each gets the screen as the place to open from.
  std::function<void(Gtk::Widget&)> openLog;                   // DiagnosticLogScreen
  std::function<void(Gtk::Widget&)> openNotificationSettings;  // the framework's switches
  std::function<void(Gtk::Widget&)> openAccounts;              // AccountsSettingsScreen
  std::function<void(Gtk::Widget&)> openAudio;                 // AudioProfilesScreen
};

class HealthScreen : public Gtk::Box {
 public:
  explicit HealthScreen(platform::state::Container& container, HealthScreenLinks links = {});
  ~HealthScreen() override;

  std::string stackTitle() const { return kHealthScreenTitle; }
  std::optional<std::string> stackSubtitle() const { return std::nullopt; }
  std::vector<Gtk::Widget*> headerActions() { return {}; }

  // What shows, for tests.
  std::string summaryText() const { return summary_.get_text(); }
  const std::vector<std::unique_ptr<HealthCard>>& cards() const { return cards_; }
  bool showsProgress() const { return progress_.get_visible(); }
  std::string logCardText() const { return logText_.get_text(); }

 protected:
  // The checks are watched only while the screen is on screen: they rest
  // (and are discarded) while another section or screen is shown.
  void on_map() override;
  void on_unmap() override;

 private:
  void show(const HealthScreenView& view);
  void showLogCount();
  void run(HealthAction action);
  void follow(const std::function<void(Gtk::Widget&)>& link, const char* what);
  void watchForeground();

  HealthScreenLinks links_;
  std::optional<HealthScreenView> shown_;
  Gtk::Box summaryRow_;
  Gtk::Label summary_;
  Gtk::Button recheck_;
  Gtk::Spinner progress_;
  Gtk::Box cardsBox_;
  std::vector<std::unique_ptr<HealthCard>> cards_;
  Gtk::Box logColumn_;
  Gtk::Label logHeading_;
  Gtk::Label logText_;
  Gtk::Box logButtons_;
  Gtk::Button export_;
  Gtk::Button copy_;
  Gtk::Button viewLog_;
  VelkiraCard logCard_;
  Gtk::Window* watchedWindow_ = nullptr;
  sigc::connection foreground_;
  platform::Subscription checksWatch_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
