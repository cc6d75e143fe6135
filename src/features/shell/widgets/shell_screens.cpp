#include "src/features/shell/widgets/shell_screens.h"

#include "src/features/calls_panel/widgets/calls_bar.h"
#include "src/features/calls_panel/widgets/calls_overlay.h"
#include "src/features/calls_panel/widgets/calls_panel.h"
#include "src/features/contacts/widgets/contacts_screen.h"
#include "src/features/contacts/widgets/dialer_add_contact.h"
#include "src/features/dialer/widgets/dialer_screen.h"
#include "src/features/feature_codes/widgets/feature_code_picker.h"
#include "src/features/history/widgets/history_screen.h"
#include "src/features/lines/widgets/lines_screen.h"
#include "src/features/settings/widgets/settings_screen.h"
#include "src/features/shell/widgets/lines_screen_opens.h"

namespace tavrin {

ShellScreens defaultShellScreens() {
  ShellScreens s;
  s.lines = [](platform::state::Container& c) {
    return std::make_shared<LinesScreen>(c, linesScreenOpens(c));
  };
  s.dialer = [](platform::state::Container& c) {
    auto dialer = std::make_shared<DialerScreen>(c);
    installDialerFeatureCodePicker(c, *dialer);  // "Códigos PBX"
    installDialerAddContact(c, *dialer);         // "Agregar a la agenda"
    return dialer;
  };
  s.contacts = [](platform::state::Container& c) { return std::make_shared<ContactsScreen>(c); };
  s.history = [](platform::state::Container& c) { return std::make_shared<HistoryScreen>(c); };
  s.settings = [](platform::state::Container& c) { return std::make_shared<SettingsScreen>(c); };
  s.callsPanel = [](platform::state::Container& c) { return std::make_shared<CallsPanel>(c); };
  s.callsOverlay = [](platform::state::Container& c) { return std::make_shared<CallsOverlay>(c); };
  s.callsBar = [](platform::state::Container& c) { return std::make_shared<CallsBar>(c); };
  return s;
}

}  // namespace tavrin
