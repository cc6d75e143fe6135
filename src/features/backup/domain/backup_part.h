#pragma once
// The four parts of a backup, in the one order that the file's sections, the
// export and import choices and the restore steps all follow.
#include <array>

namespace tavrin {

enum class BackupPart { centrals, accounts, contacts, featureCodes };

inline constexpr std::array<BackupPart, 4> kBackupParts{
    BackupPart::centrals, BackupPart::accounts, BackupPart::contacts, BackupPart::featureCodes};

// The part's key under "sections" (and a legacy file's top-level list):
// "centrals", "accounts", "contacts", "featureCodes".
const char* jsonKeyOf(BackupPart part);

}  // namespace tavrin
