#include "src/features/shell/widgets/lines_screen_opens.h"

#include "src/features/account/widgets/account_screens.h"
#include "src/features/centrals/widgets/central_screens.h"
#include "src/features/settings/widgets/greeting_screens.h"

namespace tavrin {

LinesScreen::Opens linesScreenOpens(platform::state::Container& container) {
  LinesScreen::Opens opens;
  platform::state::Container* c = &container;
  opens.editLine = [c](const SipAccount& line) { return accountEditScreen(*c, line); };
  opens.newLine = [c](std::optional<std::string> centralId) {
    return accountEditScreen(*c, std::nullopt, std::move(centralId));
  };
  opens.centrals = [c] { return centralsScreen(*c); };
  opens.autoAnswer = lineAutoAnswerOpens(container);
  return opens;
}

LineAutoAnswerScreen::Opens lineAutoAnswerOpens(platform::state::Container& container) {
  LineAutoAnswerScreen::Opens opens;
  platform::state::Container* c = &container;
  opens.recordGreeting = [c](Gtk::Widget& from, std::function<void(const Greeting&)> saved) {
    openGreetingEditor(*c, from, std::nullopt, std::move(saved));
  };
  opens.greetings = [c](Gtk::Widget& from) { openGreetings(*c, from); };
  return opens;
}

}  // namespace tavrin
