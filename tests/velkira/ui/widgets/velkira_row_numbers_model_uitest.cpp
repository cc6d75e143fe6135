// The model of row numbers a long list is drawn over: each row holds its
// number, walked forwards and backwards, found by its path and by position,
// with nothing past either end; and a tree view over it shows what it holds
// without asking for anything the model does not have.
#include <gtest/gtest.h>
#include <gtkmm/treeview.h>

#include <memory>
#include <vector>

#include "tests/support/ui/ui_env.h"
#include "velkira/src/ui/widgets/velkira_row_numbers_model.h"

namespace {

using testing_support::ensureUi;

struct Case {
  const char* what;
  Glib::RefPtr<Gtk::TreeModel> (*make)();
  std::vector<int> held;
};

std::vector<int> walkForwards(GtkTreeModel* m) {
  std::vector<int> out;
  GtkTreeIter it;
  for (gboolean ok = gtk_tree_model_get_iter_first(m, &it); ok;
       ok = gtk_tree_model_iter_next(m, &it)) {
    int v = -1;
    gtk_tree_model_get(m, &it, 0, &v, -1);
    out.push_back(v);
  }
  return out;
}

std::vector<int> walkBackwards(GtkTreeModel* m) {
  std::vector<int> out;
  GtkTreeIter it;
  const int n = gtk_tree_model_iter_n_children(m, nullptr);
  if (n == 0) return out;
  if (!gtk_tree_model_iter_nth_child(m, &it, nullptr, n - 1)) return {-99};
  do {
    int v = -1;
    gtk_tree_model_get(m, &it, 0, &v, -1);
    out.insert(out.begin(), v);
  } while (gtk_tree_model_iter_previous(m, &it));
  return out;
}

TEST(VelkiraRowNumbersModel, HoldsEachRowsNumberAndNothingPastTheEnds) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  const std::vector<Case> cases = {
      {"counting none", [] { return VelkiraRowNumbersModel::counting(0); }, {}},
      {"counting three", [] { return VelkiraRowNumbersModel::counting(3); }, {0, 1, 2}},
      {"a list",
       [] {
         return VelkiraRowNumbersModel::of(
             std::make_shared<const std::vector<int>>(std::vector<int>{7, 2, 40000, 2}));
       },
       {7, 2, 40000, 2}},
      {"an empty list",
       [] { return VelkiraRowNumbersModel::of(std::make_shared<const std::vector<int>>()); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Glib::RefPtr<Gtk::TreeModel> model = c.make();
    GtkTreeModel* m = model->gobj();
    const int n = static_cast<int>(c.held.size());
    EXPECT_EQ(gtk_tree_model_get_n_columns(m), 1);
    EXPECT_EQ(gtk_tree_model_get_column_type(m, 0), G_TYPE_INT);
    EXPECT_TRUE(gtk_tree_model_get_flags(m) & GTK_TREE_MODEL_LIST_ONLY);
    EXPECT_EQ(gtk_tree_model_iter_n_children(m, nullptr), n);
    EXPECT_EQ(walkForwards(m), c.held);
    EXPECT_EQ(walkBackwards(m), c.held);

    GtkTreeIter it;
    for (int i = 0; i < n; ++i) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(i, -1);
      ASSERT_TRUE(gtk_tree_model_get_iter(m, &it, path));
      GtkTreePath* back = gtk_tree_model_get_path(m, &it);
      EXPECT_EQ(gtk_tree_path_compare(path, back), 0) << "row " << i;
      gtk_tree_path_free(back);
      gtk_tree_path_free(path);
      EXPECT_FALSE(gtk_tree_model_iter_has_child(m, &it));
      EXPECT_EQ(gtk_tree_model_iter_n_children(m, &it), 0);
      GtkTreeIter child;
      EXPECT_FALSE(gtk_tree_model_iter_children(m, &child, &it));
      GtkTreeIter parent;
      EXPECT_FALSE(gtk_tree_model_iter_parent(m, &parent, &it));
    }
    for (int outside : {n, n + 1}) {
      EXPECT_FALSE(gtk_tree_model_iter_nth_child(m, &it, nullptr, outside)) << outside;
    }
    GtkTreePath* past = gtk_tree_path_new_from_indices(n, -1);
    EXPECT_FALSE(gtk_tree_model_get_iter(m, &it, past));
    gtk_tree_path_free(past);
    GtkTreePath* deep = gtk_tree_path_new_from_indices(0, 0, -1);
    EXPECT_FALSE(gtk_tree_model_get_iter(m, &it, deep));
    gtk_tree_path_free(deep);
    EXPECT_EQ(gtk_tree_model_get_iter_first(m, &it), n > 0);

    // Through the toolkit's C++ view of it, as the screens read it.
    std::vector<int> seen;
    for (const Gtk::TreeModel::Row& row : model->children()) {
      int v = -1;
      row.get_value(0, v);
      seen.push_back(v);
    }
    EXPECT_EQ(seen, c.held);
  }
}

TEST(VelkiraRowNumbersModel, ATreeViewOverItListsEveryRowAndLetsItGoWhenSwapped) {
  ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
  Gtk::TreeView view;
  auto* column = Gtk::make_managed<Gtk::TreeViewColumn>();
  view.append_column(*column);
  column->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
  view.set_fixed_height_mode(true);
  auto first = VelkiraRowNumbersModel::counting(50000);
  view.set_model(first);
  Gtk::TreeModel::Path last;
  last.push_back(49999);
  EXPECT_TRUE(view.get_model()->get_iter(last));
  GObject* held = G_OBJECT(first->gobj());
  g_object_add_weak_pointer(held, reinterpret_cast<gpointer*>(&held));
  first.reset();
  ASSERT_NE(held, nullptr) << "the view holds its model";
  view.set_model(
      VelkiraRowNumbersModel::of(std::make_shared<const std::vector<int>>(std::vector<int>{3})));
  EXPECT_EQ(held, nullptr) << "the model swapped out is let go";
  EXPECT_EQ(view.get_model()->children().size(), 1u);
}

}  // namespace
