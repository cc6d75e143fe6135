#pragma once
// BackupCodec: the backup file as text, both ways.
//
// The file is one JSON object printed with a two-space indent, accented
// letters as they are:
//   "format": "tavrin-connect/backup", "version": 2, "exportedAt": local time,
//   "includesPasswords": bool, "sections": {"centrals": [...], "accounts":
//   [...], "contacts": [...], "featureCodes": [...]} with only the parts given.
// The reader also takes the older single-part files "tavrin-connect/accounts"
// and "tavrin-connect/contacts" (a top-level "accounts" or "contacts" list).
//
// Pure: no storage, keyring or screen. Reading takes a file whole or not at
// all: the first thing wrong raises BackupFormatException with a sentence for
// the operator, and nothing else escapes decode.
#include <cstdint>
#include <string>
#include <string_view>

#include "src/features/backup/domain/backup_data.h"
#include "src/features/backup/domain/backup_format_exception.h"

namespace tavrin {

class BackupCodec {
 public:
  static constexpr const char* kFormat = "tavrin-connect/backup";
  static constexpr const char* kAccountsFormat = "tavrin-connect/accounts";
  static constexpr const char* kContactsFormat = "tavrin-connect/contacts";
  static constexpr int kVersion = 2;

  // The whole file for the parts that are present; "exportedAt" is the local
  // clock at this call. Records' times and a contact's ringtone that names a
  // file of its own are left out: they mean nothing on another machine.
  static std::string encode(const BackupData& data);

  // The file's parts. Ids are kept where they are usable (the importers merge
  // on them) and made anew where they are missing or repeated within a list.
  static BackupData decode(std::string_view text);
  // The same with the clock read beforehand: made ids carry madeIdMicros.
  // Touches nothing shared, so it may run off the main thread.
  static BackupData decode(std::string_view text, std::int64_t madeIdMicros);
};

}  // namespace tavrin
