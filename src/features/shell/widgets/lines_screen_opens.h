#pragma once
// What the lines screen opens of the account, central and settings features:
// the line's editor, a new line (on the central the list is filtered to), the
// centrals and the greeting screens of a line's answering machine. Joined here, above both, so the
// lines and the accounts (whose editor holds a line's settings) never include each other.
#include "platform/state/container.h"
#include "src/features/lines/widgets/line_auto_answer_screen.h"
#include "src/features/lines/widgets/lines_screen.h"

namespace tavrin {

LinesScreen::Opens linesScreenOpens(platform::state::Container& container);
// The greeting screens a line's answering machine opens (the editor and the list).
LineAutoAnswerScreen::Opens lineAutoAnswerOpens(platform::state::Container& container);

}  // namespace tavrin
