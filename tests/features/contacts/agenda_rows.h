#pragma once
// The Agenda's rows as an operator finds them: a contact's row by its name,
// and a click on its name or on its "Llevar al teclado" where they are drawn.
// Header only: each test program that shows the Agenda includes it.
#include <gtkmm/treeview.h>

#include <optional>
#include <string>

#include "src/features/contacts/widgets/contacts_screen.h"
#include "tests/support/ui/ui_input.h"

namespace testing_support {

enum class AgendaCell { contact = 1, toDialer = 2 };

// The path of the first row listed for that name, if one is.
inline std::optional<Gtk::TreeModel::Path> agendaRow(tavrin::ContactsScreen& screen,
                                                     const std::string& name) {
  auto model = screen.list().get_model();
  if (!model) return std::nullopt;
  for (const Gtk::TreeModel::Row& row : model->children()) {
    int i = -1;
    row.get_value(0, i);
    if (i >= 0 && static_cast<std::size_t>(i) < screen.directory().size() &&
        screen.directory().rows()[i].name == name) {
      return model->get_path(row);
    }
  }
  return std::nullopt;
}

// Scrolls the row into view and clicks the cell's middle, as the operator
// would; false when no row of that name is listed.
inline bool clickAgenda(tavrin::ContactsScreen& screen, const std::string& name,
                        AgendaCell cell = AgendaCell::contact) {
  auto path = agendaRow(screen, name);
  if (!path) return false;
  Gtk::TreeView& view = screen.list();
  Gtk::TreeViewColumn* column = view.get_column(static_cast<int>(cell));
  view.scroll_to_cell(*path, *column);
  while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
  Gdk::Rectangle area;
  view.get_cell_area(*path, *column, area);
  int wx = 0, wy = 0;
  view.convert_bin_window_to_widget_coords(area.get_x() + area.get_width() / 2,
                                           area.get_y() + area.get_height() / 2, wx, wy);
  int tx = 0, ty = 0;
  if (!view.translate_coordinates(*view.get_toplevel(), wx, wy, tx, ty)) return false;
  // The pointer comes over the row first, as a mouse does: the list takes a
  // single click as a row's activation only on the row under the pointer.
  GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
  GdkWindow* bin = view.get_bin_window()->gobj();
  motion->motion.window = GDK_WINDOW(g_object_ref(bin));
  motion->motion.send_event = TRUE;
  motion->motion.time = GDK_CURRENT_TIME;
  motion->motion.x = area.get_x() + area.get_width() / 2.0;
  motion->motion.y = area.get_y() + area.get_height() / 2.0;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(bin));
  gdk_event_set_device(motion, gdk_seat_get_pointer(seat));
  gtk_main_do_event(motion);
  gdk_event_free(motion);
  clickAt(view, tx, ty);
  return true;
}

}  // namespace testing_support
