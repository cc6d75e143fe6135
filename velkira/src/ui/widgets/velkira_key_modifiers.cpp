/*
 * Turns the raw modifier bits of a key event into four flags, reading them through the keymap of
 * the event's own display.
 */
#include "velkira/src/ui/widgets/velkira_key_modifiers.h"

VelkiraKeyModifiers VelkiraKeyModifiers::of(const GdkEventKey* event) {
  if (!event) return {};
  GdkDisplay* display = event->window ? gdk_window_get_display(event->window) : nullptr;
  return ofState(event->state, display);
}

VelkiraKeyModifiers VelkiraKeyModifiers::ofState(guint state, GdkDisplay* display) {
  if (!display) display = gdk_display_get_default();
  GdkModifierType mods = static_cast<GdkModifierType>(state);
  // This only adds virtual bits such as Super; the real Control, Shift and Mod1 bits stay set for
  // the tests below.
  if (display) gdk_keymap_add_virtual_modifiers(gdk_keymap_get_for_display(display), &mods);
  VelkiraKeyModifiers m;
  m.ctrl = mods & GDK_CONTROL_MASK;
  m.shift = mods & GDK_SHIFT_MASK;
  m.alt = mods & GDK_MOD1_MASK;
  // Most keymaps put Meta beside Alt on Mod1: that Meta is the Alt key.
  m.meta = (mods & GDK_SUPER_MASK) || ((mods & GDK_META_MASK) && !m.alt);
  return m;
}
