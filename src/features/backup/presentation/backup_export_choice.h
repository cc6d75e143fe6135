#pragma once
// BackupExportChoice: what the export dialog shows and what the operator
// picked in it. Made fresh each time the dialog opens, with the count of each
// part at that moment; those counts are the ones the summary tells, even when
// a list changes while the dialog is open.
#include <array>
#include <cstddef>
#include <set>
#include <string>

#include "src/features/backup/domain/backup_part.h"

namespace tavrin {

class BackupExportChoice {
 public:
  using Counts = std::array<std::size_t, 4>;  // by BackupPart order

  // Every part with something in it starts chosen; passwords start off.
  explicit BackupExportChoice(Counts counts);

  std::size_t count(BackupPart part) const;
  std::string label(BackupPart part) const;
  // A part with nothing in it can be neither chosen nor unchosen.
  bool enabled(BackupPart part) const { return count(part) > 0; }
  bool chosen(BackupPart part) const { return chosen_.count(part) > 0; }
  void setChosen(BackupPart part, bool chosen);
  bool nothingChosen() const { return chosen_.empty(); }

  // The passwords go only with the accounts; the choice is remembered while
  // the accounts are left out, and comes back with them.
  bool passwordsEnabled() const { return chosen(BackupPart::accounts); }
  bool passwordsTicked() const { return includePasswords_ && passwordsEnabled(); }
  void setIncludePasswords(bool include) { includePasswords_ = include; }
  bool showsPasswordsWarning() const { return passwordsTicked(); }
  bool withPasswords() const { return passwordsTicked(); }

  // Each chosen part's label in order, then whether the accounts went with or
  // without passwords, joined with " · ".
  std::string summary() const;
  // The same with what the export says of the passwords it wrote in place of
  // the choice's word.
  std::string summary(const std::string& passwords) const;

 private:
  Counts counts_;
  std::set<BackupPart> chosen_;
  bool includePasswords_ = false;
};

}  // namespace tavrin
