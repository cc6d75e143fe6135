#pragma once
// Contact: one named number of the operator's address book, with an optional
// line to call it with, an optional ringtone for its incoming calls and an
// optional note. A row of the entity table "contacts" in "tavrin_app.db"
// (local only, never purged by age); saving replaces the row with the same id.
//
// Stored JSON, every key always written, in this order: "id", "name",
// "number", "accountId", "note", "ringtone" (null when absent), "createdAt",
// "updatedAt" (local ISO-8601 times). A missing or mistyped "id", "name" or
// "number", or an optional text of another type than string or null, makes
// fromJson throw, which fails the whole list it belongs to; an absent or
// unreadable time reads as the time of reading.
//
// Two contacts are the same record when their ids are equal.
#include <optional>
#include <string>
#include <vector>

#include "velkira/src/data/velkira_model.h"

namespace tavrin {

class Contact : public VelkiraModel {
 public:
  static constexpr const char* kTableName = "contacts";
  static constexpr const char* kDatabaseName = "tavrin_app.db";

  Contact(std::string id, std::string name, std::string number,
          std::optional<std::string> accountId = std::nullopt,
          std::optional<std::string> note = std::nullopt,
          std::optional<std::string> ringtone = std::nullopt,
          std::optional<VelkiraDateTime> createdAt = std::nullopt,
          std::optional<VelkiraDateTime> updatedAt = std::nullopt);
  Contact(const Contact&) = default;
  Contact& operator=(const Contact&) = default;
  Contact(Contact&&) = default;
  Contact& operator=(Contact&&) = default;

  // "ct-" and the current time in microseconds since the Unix epoch.
  static std::string newId();

  std::string name;
  // Extension, telephone number or SIP URI.
  std::string number;
  // The line (account id) to call the contact with; none: no line of its own.
  std::optional<std::string> accountId;
  std::optional<std::string> note;
  // "builtin:<file>" or the path of a WAV file; none: the called line's ringtone.
  std::optional<std::string> ringtone;

  std::string tableName() const override { return kTableName; }
  StorageStrategy storageStrategy() const override { return StorageStrategy::localOnly; }
  // Always the table's own policy, so that a save lands where loading and
  // deleting look, with or without the framework's configuration.
  StoragePolicy storagePolicy() const override { return tablePolicy(); }

  VelkiraJson toJson() const override;
  static Contact fromJson(const VelkiraJson& json);

  // localOnly, SQLite, no remote synchronisation, "contacts", retention 30 days
  // (carried, never applied), "tavrin_app.db".
  static StoragePolicy tablePolicy();

  bool operator==(const Contact& other) const { return id() == other.id(); }
};

// The key the address book sorts by: the name in lower case, as UTF-16 code
// units. Accented letters come after every unaccented one ("zoe" < "ángel").
std::u16string contactSortKey(const std::string& name);

// Sorted by contactSortKey of the name; equal keys keep their order.
void sortContacts(std::vector<Contact>& contacts);

}  // namespace tavrin
