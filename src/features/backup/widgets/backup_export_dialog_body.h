#pragma once
// The export dialog's content: what to include and whether the passwords go
// too, kept in step with the choice it edits.
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <array>
#include <memory>

#include "src/features/backup/presentation/backup_export_choice.h"

namespace tavrin {

class BackupExportDialogBody : public Gtk::Box {
 public:
  explicit BackupExportDialogBody(std::shared_ptr<BackupExportChoice> choice);

 private:
  void refresh();

  std::shared_ptr<BackupExportChoice> choice_;
  Gtk::Label heading_;
  std::array<Gtk::CheckButton, 4> parts_;
  Gtk::Separator divider_;
  Gtk::CheckButton passwords_;
  Gtk::Box warning_;
  Gtk::Label warningText_;
  bool refreshing_ = false;
};

}  // namespace tavrin
