/*
 * Maps each backup part to its JSON key, falling back to "centrals" for a value outside the
 * enumeration.
 */
#include "src/features/backup/domain/backup_part.h"

namespace tavrin {

const char* jsonKeyOf(BackupPart part) {
  switch (part) {
    case BackupPart::centrals:
      return "centrals";
    case BackupPart::accounts:
      return "accounts";
    case BackupPart::contacts:
      return "contacts";
    case BackupPart::featureCodes:
      return "featureCodes";
  }
  return "centrals";
}

}  // namespace tavrin
