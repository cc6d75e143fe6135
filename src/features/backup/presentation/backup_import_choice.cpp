/*
 * Builds the import selection from one decoded file and applies the operator's ticks to it; parts_
 * and counts_ are filled side by side, once, and paired by index.
 */
#include "src/features/backup/presentation/backup_import_choice.h"

#include <algorithm>

#include "src/features/backup/presentation/backup_texts.h"

namespace tavrin {

BackupImportChoice::BackupImportChoice(const BackupData& data)
    : filePasswords_(data.hasPasswords()), importPasswords_(data.hasPasswords()) {
  for (BackupPart part : kBackupParts) {
    if (!data.has(part)) continue;
    parts_.push_back(part);
    counts_.push_back(*data.count(part));
    chosen_.insert(part);
  }
}

std::string BackupImportChoice::label(BackupPart part) const {
  const auto it = std::find(parts_.begin(), parts_.end(), part);
  // A part the file lacks is labelled with 0 instead of reading counts_ past its end.
  const std::size_t count = it == parts_.end() ? 0 : counts_[it - parts_.begin()];
  return backup_texts::partLabel(part, count);
}

void BackupImportChoice::setChosen(BackupPart part, bool chosen) {
  // Keeps chosen_ within parts_, so nothingChosen sees only parts the file has.
  if (std::find(parts_.begin(), parts_.end(), part) == parts_.end()) return;
  if (chosen) {
    chosen_.insert(part);
  } else {
    chosen_.erase(part);
  }
}

}  // namespace tavrin
