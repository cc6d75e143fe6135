#pragma once
// Every live call, by sections: ringing, silently answered, outgoing,
// incoming and held, each call a card or tile kept by its id; "No hay
// llamadas" when there is none.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <map>
#include <memory>
#include <string>

#include "platform/state/container.h"
#include "src/features/calls_panel/widgets/call_card.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"

namespace tavrin {

class CallsPanel : public Gtk::Box {
 public:
  explicit CallsPanel(platform::state::Container& container);
  ~CallsPanel() override;

  // The card of a call, when it is on the panel.
  CallCard* cardOf(const std::string& callId) const;

 protected:
  // One width whatever the cards' texts say: a label that changes ("Silenciar"
  // to "Activar mic.") must not widen the panel and move what stands beside it.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  void show(const std::vector<CallsSection>& sections);

  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label empty_;
  std::map<std::string, std::unique_ptr<CallCard>> cards_;
  std::vector<std::unique_ptr<Gtk::Label>> headings_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
