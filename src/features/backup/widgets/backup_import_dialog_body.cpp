/*
 * Shows the import choice as controls built for what the file carries: a checkbox per part, the
 * passwords block if there are any, and two radio tiles for the mode. Part and password toggles go
 * into the shared choice and then through refresh(), which redraws the controls from it; the mode
 * toggle only stores its value, since nothing else here depends on it.
 */
#include "src/features/backup/widgets/backup_import_dialog_body.h"

#include "src/features/backup/presentation/backup_texts.h"
#include "src/features/backup/widgets/backup_warning_box.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {

BackupImportDialogBody::BackupImportDialogBody(std::shared_ptr<BackupImportChoice> choice,
                                               const std::string& passwordsWarning)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), choice_(std::move(choice)) {
  heading_.set_text(backup_texts::kImportWhat);
  heading_.set_xalign(0);
  pack_start(heading_, false, false);
  for (BackupPart part : choice_->parts()) {
    auto box = std::make_unique<Gtk::CheckButton>(choice_->label(part));
    // The handler holds the plain pointer because box is moved into parts_ below; the widget
    // itself stays at the same address.
    Gtk::CheckButton* raw = box.get();
    raw->signal_toggled().connect([this, part, raw] {
      if (refreshing_) return;
      choice_->setChosen(part, raw->get_active());
      refresh();
    });
    pack_start(*raw, false, false);
    parts_[part] = std::move(box);
  }
  if (choice_->offersPasswords()) {
    pack_start(passwordsDivider_, false, false);
    passwords_.set_label(backup_texts::kImportPasswords);
    passwords_.signal_toggled().connect([this] {
      if (refreshing_) return;
      choice_->setImportPasswords(passwords_.get_active());
      refresh();
    });
    pack_start(passwords_, false, false);
    buildWarningBox(warning_, warningText_, passwordsWarning);
    pack_start(warning_, false, false);
  }
  pack_start(modeDivider_, false, false);
  // Grouped before the first refresh(), so that activating one button releases the other.
  replace_.join_group(merge_);
  addModeTile(merge_, backup_texts::kMerge, backup_texts::kMergeSubtitle);
  addModeTile(replace_, backup_texts::kReplace, backup_texts::kReplaceSubtitle);
  // Listening to one button is enough: choosing either tile of the pair toggles replace_ too, on
  // or off.
  replace_.signal_toggled().connect([this] {
    if (refreshing_) return;
    choice_->setReplace(replace_.get_active());
  });
  refresh();
}

void BackupImportDialogBody::addModeTile(Gtk::RadioButton& button, const char* title,
                                         const char* subtitle) {
  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* titleLabel = Gtk::manage(new Gtk::Label(title));
  titleLabel->set_xalign(0);
  auto* subtitleLabel = Gtk::manage(new Gtk::Label(subtitle));
  subtitleLabel->set_xalign(0);
  subtitleLabel->get_style_context()->add_class("dim-label");
  texts->pack_start(*titleLabel, false, false);
  texts->pack_start(*subtitleLabel, false, false);
  button.add(*texts);
  // The button holds a box of labels instead of a label of its own, so its accessible name is
  // given explicitly.
  VelkiraAccessible::setName(button, title);
  pack_start(button, false, false);
}

void BackupImportDialogBody::refresh() {
  // Keeps the handlers from taking the set_active calls below for the operator's clicks.
  refreshing_ = true;
  for (auto& [part, box] : parts_) box->set_active(choice_->chosen(part));
  if (choice_->offersPasswords()) {
    passwords_.set_sensitive(choice_->passwordsEnabled());
    // Unticking the accounts clears this box on screen, but the guarded handler leaves the stored
    // wish alone, so ticking the accounts again brings the earlier tick back.
    passwords_.set_active(choice_->passwordsTicked());
  }
  (choice_->replace() ? replace_ : merge_).set_active(true);
  refreshing_ = false;
}

}  // namespace tavrin
