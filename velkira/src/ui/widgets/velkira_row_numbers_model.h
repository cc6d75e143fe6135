#pragma once
// VelkiraRowNumbersModel: a flat tree model of one int column, whose row i
// holds rows[i] (or i itself when no list is given), for a tree view over a
// list the caller keeps: its cell functions look the row number up there.
//
// Nothing is stored per row and nothing is filled: an iterator is the row's
// position, so making the model costs the same for ten rows as for tens of
// thousands. The model never changes; a list that changed is shown by a
// model made anew and swapped into the view.
#include <gtkmm/treemodel.h>

#include <memory>
#include <vector>

class VelkiraRowNumbersModel {
 public:
  // Rows 0 .. count-1, each holding its own position.
  static Glib::RefPtr<Gtk::TreeModel> counting(int count);
  // One row per entry, holding it.
  static Glib::RefPtr<Gtk::TreeModel> of(std::shared_ptr<const std::vector<int>> rows);
};
