#pragma once
// GreetingsScreen: the answering machine's greetings, one card each, with
// playback, the choice of the general greeting and deletion. Its content
// only: the heading ("Grabaciones del contestador") is data for the host,
// which also supplies the confirmation dialog and opens the greeting editor.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/presentation/greetings_screen_model.h"
#include "src/features/autoanswer/presentation/screen_heading.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class GreetingsScreen : public Gtk::Box {
 public:
  struct Links {
    // Asks "Borrar grabación" with the question; true for "Sí, borrar".
    std::function<platform::Task<bool>(std::string question)> confirmDelete;
    // Opens the editor for that greeting, or for a new one.
    std::function<void(std::optional<Greeting>)> edit;
  };

  GreetingsScreen(platform::state::Container& container, Links links = {});
  ~GreetingsScreen() override;

  ScreenHeading heading() const { return ScreenHeading{GreetingsScreenModel::kTitle}; }
  const std::vector<GreetingCard>& cards() const { return cards_; }

  // What the card's "Borrar" runs: asks, then forgets the greeting in the lines
  // that chose it and deletes it.
  platform::Task<void> deleteGreeting(GreetingCard card);

 private:
  struct CardView;
  void refresh();
  void scheduleRefresh();

  Links links_;
  std::vector<GreetingCard> cards_;
  bool refreshPending_ = false;
  Gtk::Label intro_;
  Gtk::Button add_{"Nueva grabación"};
  Gtk::Label empty_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<CardView>> views_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
