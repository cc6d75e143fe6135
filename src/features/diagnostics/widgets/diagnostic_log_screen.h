#pragma once
// DiagnosticLogScreen ("Log de diagnóstico"): this run's diagnostic log,
// newest line first and kept up to date while the screen is open, with the
// report's export and copy buttons. The content of a stacked side screen: the
// host shows stackTitle() and scrolls nothing (the log scrolls itself).
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/textview.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/state/container.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class DiagnosticLogScreen : public Gtk::Box {
 public:
  explicit DiagnosticLogScreen(platform::state::Container& container);

  std::string stackTitle() const;
  std::optional<std::string> stackSubtitle() const { return std::nullopt; }
  // The header's own actions: none (the buttons are in the content).
  std::vector<Gtk::Widget*> headerActions() { return {}; }

  // The lines on show, newest first (for tests and the accessibility tree).
  std::string shownText() const;
  bool showsEmptyNotice() const;

 private:
  void showEntries();

  Gtk::Label intro_;
  Gtk::Box buttons_;
  Gtk::Button export_;
  Gtk::Button copy_;
  Gtk::Separator divider_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::TextView lines_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
