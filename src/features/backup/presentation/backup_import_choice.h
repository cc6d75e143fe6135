#pragma once
// BackupImportChoice: what the import dialog shows for one decoded file and
// what the operator picked: the parts to restore (all the file carries, at
// first), whether to take the file's passwords (yes, when it has any) and
// whether to merge (the default) or replace.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "src/features/backup/domain/backup_data.h"

namespace tavrin {

class BackupImportChoice {
 public:
  explicit BackupImportChoice(const BackupData& data);

  // The parts the file carries, in order, even those with no items.
  const std::vector<BackupPart>& parts() const { return parts_; }
  std::string label(BackupPart part) const;
  bool chosen(BackupPart part) const { return chosen_.count(part) > 0; }
  void setChosen(BackupPart part, bool chosen);
  bool nothingChosen() const { return chosen_.empty(); }

  // The passwords' checkbox and its warning exist only for a file with passwords.
  bool offersPasswords() const { return filePasswords_; }
  bool passwordsEnabled() const { return chosen(BackupPart::accounts); }
  bool passwordsTicked() const { return importPasswords_ && passwordsEnabled(); }
  void setImportPasswords(bool import) { importPasswords_ = import; }
  bool withPasswords() const { return passwordsTicked(); }

  bool replace() const { return replace_; }
  void setReplace(bool replace) { replace_ = replace; }

 private:
  std::vector<BackupPart> parts_;
  std::vector<std::size_t> counts_;
  std::set<BackupPart> chosen_;
  bool filePasswords_;
  bool importPasswords_;
  bool replace_ = false;
};

}  // namespace tavrin
