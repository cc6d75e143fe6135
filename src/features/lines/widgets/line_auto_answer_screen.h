#pragma once
// The answering machine of one line as a stack screen: the lines screen opens
// it when the operator picks the answering machine for a line that has no
// greeting yet, and the line's editor from its "Contestador automático"
// button. Its greeting buttons open the greeting screens through the hooks
// handed in (another feature's screens); without them they do nothing.
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>

#include "platform/state/container.h"
#include "src/features/autoanswer/widgets/auto_answer_screen.h"
#include "velkira/src/ui/navigation/velkira_stackable.h"

namespace tavrin {

class LineAutoAnswerScreen : public Gtk::ScrolledWindow, public VelkiraStackable {
 public:
  struct Opens {
    // Opens the greeting editor in the stack of `from`; it calls `saved`
    // with the greeting it stored.
    std::function<void(Gtk::Widget& from, std::function<void(const Greeting&)> saved)>
        recordGreeting{};
    std::function<void(Gtk::Widget& from)> greetings{};  // the greetings list
  };

  LineAutoAnswerScreen(platform::state::Container& container, SipAccount line);
  LineAutoAnswerScreen(platform::state::Container& container, SipAccount line, Opens opens);

  std::string stackTitle() const override { return content_.heading().title; }
  std::optional<std::string> stackSubtitle() const override { return content_.heading().subtitle; }
  Gtk::Widget* stackContent() override { return this; }

 private:
  AutoAnswerScreen::Links links(Opens opens);

  AutoAnswerScreen content_;
};

// The hooks of the greeting screens for the screens that open a line's
// answering machine from below the features that own those screens (the
// line's editor). The program sets them where it joins the features; none
// by default.
inline const platform::state::Provider<LineAutoAnswerScreen::Opens> lineAutoAnswerOpensProvider{
    "lineAutoAnswerOpensProvider",
    [](platform::state::Ref&) { return LineAutoAnswerScreen::Opens{}; }};

}  // namespace tavrin
