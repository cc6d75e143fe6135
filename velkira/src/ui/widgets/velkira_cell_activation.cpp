#include "velkira/src/ui/widgets/velkira_cell_activation.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <gtkmm/cellrendereraccel.h>
#include <gtkmm/cellrenderercombo.h>
#include <gtkmm/cellrendererpixbuf.h>
#include <gtkmm/cellrendererprogress.h>
#include <gtkmm/cellrendererspin.h>
#include <gtkmm/cellrendererspinner.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>

#include <map>
#include <mutex>
#include <string>

namespace {

// The cell's actions as GTK orders them: expand or contract, edit, activate.
constexpr int kStockActivate = 2;

AtkActionIface* stockActions(AtkAction* action) {
  auto* own = G_TYPE_INSTANCE_GET_INTERFACE(action, ATK_TYPE_ACTION, AtkActionIface);
  return static_cast<AtkActionIface*>(g_type_interface_peek_parent(own));
}

// Our action i as the toolkit's: activate first, then the others in their
// order; any further action keeps its place.
int stockIndex(AtkAction* action, int i) {
  if (i < 0 || i > kStockActivate) return i;
  if (stockActions(action)->get_n_actions(action) <= kStockActivate) return i;
  return i == 0 ? kStockActivate : i - 1;
}

gboolean doAction(AtkAction* action, gint i) {
  return stockActions(action)->do_action(action, stockIndex(action, i));
}

const gchar* name(AtkAction* action, gint i) {
  return stockActions(action)->get_name(action, stockIndex(action, i));
}

const gchar* localizedName(AtkAction* action, gint i) {
  AtkActionIface* stock = stockActions(action);
  return stock->get_localized_name ? stock->get_localized_name(action, stockIndex(action, i))
                                   : stock->get_name(action, stockIndex(action, i));
}

const gchar* description(AtkAction* action, gint i) {
  return stockActions(action)->get_description(action, stockIndex(action, i));
}

const gchar* keybinding(AtkAction* action, gint i) {
  return stockActions(action)->get_keybinding(action, stockIndex(action, i));
}

gboolean setDescription(AtkAction* action, gint i, const gchar* text) {
  return stockActions(action)->set_description(action, stockIndex(action, i), text);
}

// The interface starts as a copy of the parent's: only what names an action
// by its index is replaced.
void initActions(gpointer iface, gpointer) {
  auto* actions = static_cast<AtkActionIface*>(iface);
  actions->do_action = doAction;
  actions->get_name = name;
  actions->get_localized_name = localizedName;
  actions->get_description = description;
  actions->get_keybinding = keybinding;
  actions->set_description = setDescription;
}

// The accessible kind for cells of that base kind, made once.
GType activateFirstType(GType base) {
  static std::mutex lock;
  static std::map<GType, GType> made;
  std::lock_guard<std::mutex> hold(lock);
  if (auto found = made.find(base); found != made.end()) return found->second;
  GTypeQuery query;
  g_type_query(base, &query);
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(query.class_size);
  info.instance_size = static_cast<guint16>(query.instance_size);
  const std::string typeName = std::string("VelkiraActivateFirst") + g_type_name(base);
  const GType type =
      g_type_register_static(base, typeName.c_str(), &info, static_cast<GTypeFlags>(0));
  const GInterfaceInfo actions{initActions, nullptr, nullptr};
  g_type_add_interface_static(type, ATK_TYPE_ACTION, &actions);
  made.emplace(base, type);
  return type;
}

// The toolkit's renderer classes, and the classes gtkmm makes of them for
// its wrappers (every Gtk::CellRendererText of the program is of one).
bool isStock(GType type) {
  static const GType stock[] = {
      GTK_TYPE_CELL_RENDERER,
      GTK_TYPE_CELL_RENDERER_TEXT,
      GTK_TYPE_CELL_RENDERER_PIXBUF,
      GTK_TYPE_CELL_RENDERER_TOGGLE,
      GTK_TYPE_CELL_RENDERER_PROGRESS,
      GTK_TYPE_CELL_RENDERER_SPINNER,
      GTK_TYPE_CELL_RENDERER_ACCEL,
      GTK_TYPE_CELL_RENDERER_COMBO,
      GTK_TYPE_CELL_RENDERER_SPIN,
      Gtk::CellRenderer::get_type(),
      Gtk::CellRendererText::get_type(),
      Gtk::CellRendererPixbuf::get_type(),
      Gtk::CellRendererToggle::get_type(),
      Gtk::CellRendererProgress::get_type(),
      Gtk::CellRendererSpinner::get_type(),
      Gtk::CellRendererAccel::get_type(),
      Gtk::CellRendererCombo::get_type(),
      Gtk::CellRendererSpin::get_type(),
  };
  for (GType t : stock) {
    if (type == t) return true;
  }
  return false;
}

// The toolkit's renderer class this one is made from.
GType stockAncestor(GType type) {
  while (type && !isStock(type)) type = g_type_parent(type);
  return type;
}

}  // namespace

bool VelkiraCellActivation::activateFirst(Gtk::CellRenderer& renderer) {
  GtkCellRenderer* cell = renderer.gobj();
  const GType type = G_OBJECT_TYPE(cell);
  if (isStock(type)) {
    g_warning("VelkiraCellActivation: %s is the toolkit's own renderer class",
              G_OBJECT_TYPE_NAME(cell));
    return false;
  }
  // A text cell keeps what the toolkit's text cells offer (its name is its
  // text), a drawn one what a plain cell offers. A toggle's or a picture's
  // cell has actions and texts of its own, not taken over here.
  const GType made = stockAncestor(type);
  GType base = 0;
  if (g_type_is_a(made, GTK_TYPE_CELL_RENDERER_TEXT)) {
    base = GTK_TYPE_TEXT_CELL_ACCESSIBLE;
  } else if (made == GTK_TYPE_CELL_RENDERER || made == Gtk::CellRenderer::get_type()) {
    base = GTK_TYPE_RENDERER_CELL_ACCESSIBLE;
  } else {
    g_warning("VelkiraCellActivation: %s is not a text or a drawn renderer",
              G_OBJECT_TYPE_NAME(cell));
    return false;
  }
  gtk_cell_renderer_class_set_accessible_type(GTK_CELL_RENDERER_GET_CLASS(cell),
                                              activateFirstType(base));
  return true;
}
