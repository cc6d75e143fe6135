/*
 * Answers what a backup carries. The has and isEmpty questions both go through count, which tells
 * an absent list from an empty one; the password check looks at the account list directly.
 */
#include "src/features/backup/domain/backup_data.h"

#include <algorithm>

namespace tavrin {
namespace {

template <typename T>
std::optional<std::size_t> sizeOf(const std::optional<std::vector<T>>& list) {
  if (!list) return std::nullopt;
  return list->size();
}

}  // namespace

std::optional<std::size_t> BackupData::count(BackupPart part) const {
  switch (part) {
    case BackupPart::centrals:
      return sizeOf(centrals);
    case BackupPart::accounts:
      return sizeOf(accounts);
    case BackupPart::contacts:
      return sizeOf(contacts);
    case BackupPart::featureCodes:
      return sizeOf(featureCodes);
  }
  // Reached only by a value outside the enumeration.
  return std::nullopt;
}

bool BackupData::isEmpty() const {
  // Here an absent list and an empty one weigh the same.
  return std::none_of(kBackupParts.begin(), kBackupParts.end(),
                      [this](BackupPart part) { return count(part).value_or(0) > 0; });
}

bool BackupData::hasPasswords() const {
  if (!accounts) return false;
  return std::any_of(accounts->begin(), accounts->end(),
                     [](const AccountBackup& a) { return a.password.has_value(); });
}

}  // namespace tavrin
