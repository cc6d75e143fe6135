#pragma once
// What a pane shows when it has nothing: a dashboard icon in a circle and
// "Espacio de trabajo disponible".
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "velkira/src/ui/widgets/velkira_icon_view.h"

class VelkiraWorkspaceEmptyPane : public Gtk::Box {
 public:
  VelkiraWorkspaceEmptyPane();
  Gtk::Label& label() { return label_; }

 private:
  Gtk::Box circle_;
  VelkiraIconView icon_;
  Gtk::Label label_;
};
