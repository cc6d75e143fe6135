#include "src/features/lines/widgets/line_auto_answer_screen.h"

#include <utility>

namespace tavrin {

LineAutoAnswerScreen::LineAutoAnswerScreen(platform::state::Container& container, SipAccount line)
    : LineAutoAnswerScreen(container, std::move(line), Opens{}) {}

LineAutoAnswerScreen::LineAutoAnswerScreen(platform::state::Container& container, SipAccount line,
                                           Opens opens)
    : content_(container, std::move(line), links(std::move(opens))) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(content_);
  show_all();
}

AutoAnswerScreen::Links LineAutoAnswerScreen::links(Opens opens) {
  AutoAnswerScreen::Links links;
  if (opens.recordGreeting) {
    links.recordNew =
        [this, open = std::move(opens.recordGreeting)](std::function<void(const Greeting&)> saved) {
          open(*this, std::move(saved));
        };
  }
  if (opens.greetings) {
    links.manageGreetings = [this, open = std::move(opens.greetings)] { open(*this); };
  }
  return links;
}

}  // namespace tavrin
