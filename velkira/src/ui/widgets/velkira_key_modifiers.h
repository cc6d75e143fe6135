#pragma once
// The modifiers held with a key, as the operator names them. Meta is the
// command key (Super on Linux). On X11 a key event's state carries the real
// modifier that Super sits on (Mod4 on most keymaps), not GDK's Super bit, so
// the state is read through the keymap's virtual modifiers; a Meta that sits
// on the same real modifier as Alt is Alt.
#include <gdk/gdk.h>

struct VelkiraKeyModifiers {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;

  static VelkiraKeyModifiers of(const GdkEventKey* event);
  // The same for a raw state on a display's keymap (none: the default display).
  static VelkiraKeyModifiers ofState(guint state, GdkDisplay* display = nullptr);

  bool none() const { return !ctrl && !shift && !alt && !meta; }
};
