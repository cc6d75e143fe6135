#include "src/features/lines/widgets/line_auto_answer_screen.h"

#include <utility>

namespace tavrin {

LineAutoAnswerScreen::LineAutoAnswerScreen(platform::state::Container& container, SipAccount line)
    : content_(container, std::move(line)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  add(content_);
  show_all();
}

}  // namespace tavrin
