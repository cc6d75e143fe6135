#pragma once
// The import dialog's content: the parts the file carries, the file's
// passwords (only when it has any, with the warning of where they will be
// kept) and merge or replace, kept in step with the choice it edits.
#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/separator.h>

#include <map>
#include <memory>
#include <string>

#include "src/features/backup/presentation/backup_import_choice.h"

namespace tavrin {

class BackupImportDialogBody : public Gtk::Box {
 public:
  BackupImportDialogBody(std::shared_ptr<BackupImportChoice> choice,
                         const std::string& passwordsWarning);

 private:
  void refresh();
  void addModeTile(Gtk::RadioButton& button, const char* title, const char* subtitle);

  std::shared_ptr<BackupImportChoice> choice_;
  Gtk::Label heading_;
  std::map<BackupPart, std::unique_ptr<Gtk::CheckButton>> parts_;
  Gtk::Separator passwordsDivider_;
  Gtk::CheckButton passwords_;
  Gtk::Box warning_;
  Gtk::Label warningText_;
  Gtk::Separator modeDivider_;
  Gtk::RadioButton merge_;
  Gtk::RadioButton replace_;
  bool refreshing_ = false;
};

}  // namespace tavrin
