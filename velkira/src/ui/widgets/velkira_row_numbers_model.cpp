#include "velkira/src/ui/widgets/velkira_row_numbers_model.h"

#include <gtk/gtk.h>

#include <utility>

// The model as a GObject implementing GtkTreeModel: an iterator's user_data
// is its row's position, valid for the model's whole life since the model
// never changes.
namespace {

struct RowNumbers {
  GObject parent;
  gint stamp;
  gint count;
  // Owned through a heap copy of the pointer, freed at finalize; none for
  // the counting model.
  std::shared_ptr<const std::vector<int>>* rows;
};

struct RowNumbersClass {
  GObjectClass parent;
};

GType rowNumbersType();

RowNumbers* self(GtkTreeModel* model) {
  return reinterpret_cast<RowNumbers*>(model);
}

bool valid(RowNumbers* m, GtkTreeIter* iter) {
  return iter && iter->stamp == m->stamp && GPOINTER_TO_INT(iter->user_data) >= 0 &&
         GPOINTER_TO_INT(iter->user_data) < m->count;
}

bool place(RowNumbers* m, GtkTreeIter* iter, gint position) {
  if (position < 0 || position >= m->count) {
    iter->stamp = 0;
    return false;
  }
  iter->stamp = m->stamp;
  iter->user_data = GINT_TO_POINTER(position);
  iter->user_data2 = nullptr;
  iter->user_data3 = nullptr;
  return true;
}

GtkTreeModelFlags flags(GtkTreeModel*) {
  return static_cast<GtkTreeModelFlags>(GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST);
}

gint columns(GtkTreeModel*) {
  return 1;
}

GType columnType(GtkTreeModel*, gint) {
  return G_TYPE_INT;
}

gboolean getIter(GtkTreeModel* model, GtkTreeIter* iter, GtkTreePath* path) {
  if (gtk_tree_path_get_depth(path) != 1) {
    iter->stamp = 0;
    return FALSE;
  }
  return place(self(model), iter, gtk_tree_path_get_indices(path)[0]);
}

GtkTreePath* getPath(GtkTreeModel* model, GtkTreeIter* iter) {
  g_return_val_if_fail(valid(self(model), iter), nullptr);
  return gtk_tree_path_new_from_indices(GPOINTER_TO_INT(iter->user_data), -1);
}

void getValue(GtkTreeModel* model, GtkTreeIter* iter, gint column, GValue* value) {
  RowNumbers* m = self(model);
  g_value_init(value, G_TYPE_INT);
  g_return_if_fail(column == 0 && valid(m, iter));
  const gint position = GPOINTER_TO_INT(iter->user_data);
  g_value_set_int(value, m->rows ? (**m->rows)[position] : position);
}

gboolean iterNext(GtkTreeModel* model, GtkTreeIter* iter) {
  RowNumbers* m = self(model);
  if (!valid(m, iter)) {
    iter->stamp = 0;
    return FALSE;
  }
  return place(m, iter, GPOINTER_TO_INT(iter->user_data) + 1);
}

gboolean iterPrevious(GtkTreeModel* model, GtkTreeIter* iter) {
  RowNumbers* m = self(model);
  if (!valid(m, iter)) {
    iter->stamp = 0;
    return FALSE;
  }
  return place(m, iter, GPOINTER_TO_INT(iter->user_data) - 1);
}

gboolean iterNthChild(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  if (parent) {
    iter->stamp = 0;
    return FALSE;
  }
  return place(self(model), iter, n);
}

gboolean iterChildren(GtkTreeModel* model, GtkTreeIter* iter, GtkTreeIter* parent) {
  return iterNthChild(model, iter, parent, 0);
}

gboolean iterHasChild(GtkTreeModel*, GtkTreeIter*) {
  return FALSE;
}

gint iterNChildren(GtkTreeModel* model, GtkTreeIter* iter) {
  return iter ? 0 : self(model)->count;
}

gboolean iterParent(GtkTreeModel*, GtkTreeIter* iter, GtkTreeIter*) {
  iter->stamp = 0;
  return FALSE;
}

void initModel(gpointer interface, gpointer) {
  auto* iface = static_cast<GtkTreeModelIface*>(interface);
  iface->get_flags = flags;
  iface->get_n_columns = columns;
  iface->get_column_type = columnType;
  iface->get_iter = getIter;
  iface->get_path = getPath;
  iface->get_value = getValue;
  iface->iter_next = iterNext;
  iface->iter_previous = iterPrevious;
  iface->iter_children = iterChildren;
  iface->iter_has_child = iterHasChild;
  iface->iter_n_children = iterNChildren;
  iface->iter_nth_child = iterNthChild;
  iface->iter_parent = iterParent;
}

void finalize(GObject* object) {
  auto* m = reinterpret_cast<RowNumbers*>(object);
  delete m->rows;
  m->rows = nullptr;
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void initClass(gpointer klass, gpointer) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
}

void initInstance(GTypeInstance* instance, gpointer) {
  auto* m = reinterpret_cast<RowNumbers*>(instance);
  // Iterators of another model are told apart by their stamp.
  do {
    m->stamp = static_cast<gint>(g_random_int());
  } while (m->stamp == 0);
  m->count = 0;
  m->rows = nullptr;
}

GType rowNumbersType() {
  static gsize type = 0;
  if (g_once_init_enter(&type)) {
    const GTypeInfo info = {
        sizeof(RowNumbersClass), nullptr, nullptr,      initClass, nullptr, nullptr,
        sizeof(RowNumbers),      0,       initInstance, nullptr};
    const GType registered = g_type_register_static(G_TYPE_OBJECT, "VelkiraRowNumbersModel", &info,
                                                    static_cast<GTypeFlags>(0));
    const GInterfaceInfo model = {initModel, nullptr, nullptr};
    g_type_add_interface_static(registered, GTK_TYPE_TREE_MODEL, &model);
    g_once_init_leave(&type, registered);
  }
  return static_cast<GType>(type);
}

Glib::RefPtr<Gtk::TreeModel> make(int count, std::shared_ptr<const std::vector<int>> rows) {
  auto* m = static_cast<RowNumbers*>(g_object_new(rowNumbersType(), nullptr));
  m->count = count < 0 ? 0 : count;
  if (rows) m->rows = new std::shared_ptr<const std::vector<int>>(std::move(rows));
  // The wrapper takes the one reference the object was made with.
  return Glib::wrap(GTK_TREE_MODEL(m), false);
}

}  // namespace

Glib::RefPtr<Gtk::TreeModel> VelkiraRowNumbersModel::counting(int count) {
  return make(count, nullptr);
}

Glib::RefPtr<Gtk::TreeModel> VelkiraRowNumbersModel::of(
    std::shared_ptr<const std::vector<int>> rows) {
  const int count = rows ? static_cast<int>(rows->size()) : 0;
  return make(count, rows ? std::move(rows) : nullptr);
}
