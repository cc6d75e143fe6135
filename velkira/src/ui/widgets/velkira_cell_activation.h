#pragma once
// VelkiraCellActivation: a list's cells whose default action is "activate".
//
// GTK 3 gives every cell of a tree view the actions "expand or contract",
// "edit" and "activate", in that order. Assistive technology that works an
// object by its default (first) action would then try to expand a row of a
// flat list, and nothing happens. A renderer class passed here makes its
// cells' accessibles of a kind with the same actions, "activate" first, so
// the default action does what a click or Enter on the cell does (the tree
// view's row-activated, with the cell's row and column).
//
// It acts on the renderer's class, so it is meant for a renderer subclass of
// the list's own; the toolkit's stock renderers (used by every other list)
// are refused.
#include <gtkmm/cellrenderer.h>

class VelkiraCellActivation {
 public:
  // Every cell drawn by renderers of this one's class, a subclass of a text
  // renderer or of the plain renderer; false (and nothing changed) for any
  // other, the toolkit's own classes among them.
  static bool activateFirst(Gtk::CellRenderer& renderer);
};
