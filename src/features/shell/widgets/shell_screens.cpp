#include "src/features/shell/widgets/shell_screens.h"

#include "src/features/contacts/widgets/contacts_screen.h"
#include "src/features/history/widgets/history_screen.h"
#include "src/features/shell/widgets/section_placeholder.h"

namespace tavrin {
namespace {

ShellScreens::Screen placeholder(const char* title) {
  return
      [title](platform::state::Container&) { return std::make_shared<SectionPlaceholder>(title); };
}

}  // namespace

ShellScreens defaultShellScreens() {
  ShellScreens s;
  s.lines = placeholder("Líneas");
  s.dialer = placeholder("Teclado");
  s.contacts = [](platform::state::Container& c) { return std::make_shared<ContactsScreen>(c); };
  s.history = [](platform::state::Container& c) { return std::make_shared<HistoryScreen>(c); };
  s.settings = placeholder("Ajustes");
  return s;
}

}  // namespace tavrin
