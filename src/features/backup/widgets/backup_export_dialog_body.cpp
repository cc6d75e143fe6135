/*
 * Shows the export choice as checkboxes and writes each tick back to it. The choice is the only
 * source of truth: a toggle updates it, then refresh() redraws every control from it, so one tick
 * can enable, clear or reveal others.
 */
#include "src/features/backup/widgets/backup_export_dialog_body.h"

#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/backup_warning_box.h"

namespace tavrin {

BackupExportDialogBody::BackupExportDialogBody(std::shared_ptr<BackupExportChoice> choice)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), choice_(std::move(choice)) {
  heading_.set_text(backup_texts::kExportWhat);
  heading_.set_xalign(0);
  pack_start(heading_, false, false);
  for (BackupPart part : kBackupParts) {
    // The part's enum value is its index, so values must stay below the array's size. The
    // reference is to a member's element, which lets the handler capture it beyond this loop.
    Gtk::CheckButton& box = parts_[static_cast<std::size_t>(part)];
    box.set_label(choice_->label(part));
    box.signal_toggled().connect([this, part, &box] {
      if (refreshing_) return;
      choice_->setChosen(part, box.get_active());
      refresh();
    });
    pack_start(box, false, false);
  }
  pack_start(divider_, false, false);
  passwords_.set_label(backup_texts::kExportPasswords);
  passwords_.signal_toggled().connect([this] {
    if (refreshing_) return;
    choice_->setIncludePasswords(passwords_.get_active());
    refresh();
  });
  pack_start(passwords_, false, false);
  buildWarningBox(warning_, warningText_, backup_texts::kExportPasswordsWarning);
  pack_start(warning_, false, false);
  // Shown and hidden as the choice says, never by a show_all of the dialog.
  for (Gtk::Widget* child : warning_.get_children()) child->show();
  // From here show_all skips the box and its children, which is why the children were shown one by
  // one first.
  warning_.set_no_show_all(true);
  refresh();
}

void BackupExportDialogBody::refresh() {
  // set_active emits toggled when it changes a box; the flag makes the handlers ignore that, or
  // they would write half-drawn state into the choice and call refresh() again.
  refreshing_ = true;
  for (BackupPart part : kBackupParts) {
    Gtk::CheckButton& box = parts_[static_cast<std::size_t>(part)];
    box.set_sensitive(choice_->enabled(part));
    box.set_active(choice_->chosen(part));
  }
  passwords_.set_sensitive(choice_->passwordsEnabled());
  passwords_.set_active(choice_->passwordsTicked());
  warning_.set_visible(choice_->showsPasswordsWarning());
  refreshing_ = false;
}

}  // namespace tavrin
