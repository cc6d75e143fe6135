#pragma once
// BackupData: what a backup file holds, or what an export is about to write.
// One list per part; an absent list means the file does not carry that part,
// an empty one that it carries the part with no items.
#include <cstddef>
#include <optional>
#include <vector>

#include "src/features/backup/domain/account_backup.h"
#include "src/features/backup/domain/backup_part.h"
#include "src/features/centrals/domain/central.h"
#include "src/features/contacts/domain/contact.h"
#include "src/features/feature_codes/domain/feature_code.h"

namespace tavrin {

struct BackupData {
  std::optional<std::vector<Central>> centrals{};
  std::optional<std::vector<AccountBackup>> accounts{};
  std::optional<std::vector<Contact>> contacts{};
  std::optional<std::vector<FeatureCode>> featureCodes{};

  // The length of the part's list; none when the list is absent.
  std::optional<std::size_t> count(BackupPart part) const;
  // The part is carried, with or without items.
  bool has(BackupPart part) const { return count(part).has_value(); }
  // No part carries an item.
  bool isEmpty() const;
  // Some carried account holds a password.
  bool hasPasswords() const;
};

}  // namespace tavrin
