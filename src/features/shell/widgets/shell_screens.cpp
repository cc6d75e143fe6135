#include "src/features/shell/widgets/shell_screens.h"

#include "src/features/settings/widgets/settings_screen.h"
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
  s.contacts = placeholder("Agenda");
  s.history = placeholder("Llamadas");
  s.settings = [](platform::state::Container& c) { return std::make_shared<SettingsScreen>(c); };
  return s;
}

}  // namespace tavrin
