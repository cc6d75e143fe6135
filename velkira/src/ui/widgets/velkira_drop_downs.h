#pragma once
// Drop-down lists (GtkComboBox) and pop-up menus as an operator on the
// keyboard, or with assistive technology, needs them, for every one the
// program makes:
// - a drop-down that holds the keyboard focus says so (its accessible
//   object reports FOCUSED and announces the change): the toolkit gives the
//   focus to a button inside it that assistive technology never sees;
// - a pop-up menu or a drop-down's list stays inside the window it opens
//   from, moved up (or down) when it would reach past the window's edge.
// Installed once per process, by the first window's layer host.
class VelkiraDropDowns {
 public:
  static void install();
};
