/*
 * Keeps the export dialog's state as fixed counts and a set of chosen parts, and makes the summary
 * from both. A part is enabled by its count, and only enabled parts enter the set, in the
 * constructor as in setChosen.
 */
#include "src/features/backup/presentation/backup_export_choice.h"

#include "src/features/backup/presentation/backup_texts.h"

namespace tavrin {

BackupExportChoice::BackupExportChoice(Counts counts) : counts_(counts) {
  for (BackupPart part : kBackupParts) {
    if (enabled(part)) chosen_.insert(part);
  }
}

std::size_t BackupExportChoice::count(BackupPart part) const {
  return counts_[static_cast<std::size_t>(part)];
}

std::string BackupExportChoice::label(BackupPart part) const {
  return backup_texts::partLabel(part, count(part));
}

void BackupExportChoice::setChosen(BackupPart part, bool chosen) {
  // Ignoring the call keeps parts without items out of the set, which nothingChosen relies on.
  if (!enabled(part)) return;
  if (chosen) {
    chosen_.insert(part);
  } else {
    chosen_.erase(part);
  }
}

std::string BackupExportChoice::summary() const {
  return summary(withPasswords() ? backup_texts::kWithPasswords : backup_texts::kWithoutPasswords);
}

std::string BackupExportChoice::summary(const std::string& passwords) const {
  std::string out;
  const auto add = [&out](const std::string& piece) {
    if (!out.empty()) out += " · ";
    out += piece;
  };
  for (BackupPart part : kBackupParts) {
    if (chosen(part)) add(label(part));
  }
  if (chosen(BackupPart::accounts)) {
    add(passwords);
  }
  return out;
}

}  // namespace tavrin
