#include "velkira/src/ui/widgets/velkira_search_escape.h"

#include "velkira/src/ui/widgets/velkira_key_modifiers.h"
#include "velkira/src/ui/widgets/velkira_typed_text.h"

void VelkiraSearchEscape::attach(Gtk::Entry& field) {
  // What a search holds never keeps a dialog open on Escape.
  VelkiraTypedText::markSearch(field);
  // Before the field's own handling, which for a search entry ends every
  // Escape in its "stop-search" binding.
  field.signal_key_press_event().connect(
      [&field](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape || !VelkiraKeyModifiers::of(event).none()) {
          return false;
        }
        if (!field.get_text().empty()) {
          field.set_text("");
          return true;
        }
        // Not handled, and not left to the field's binding either: the key
        // goes on to the field's parents and the window.
        g_signal_stop_emission_by_name(field.gobj(), "key-press-event");
        return false;
      },
      false);
}
