#pragma once
// SipAccountModel: one stored SIP account: the engine's line, whether it
// registers at start-up and the central it takes its connection data from.
// Rows of the entity table "sip_accounts" in "tavrin_settings.db". It never
// holds a password: those live in the password vault (AccountRepository).
//
// Stored JSON, members in this order:
//   "id"            the model's id (required, a string)
//   "account"       SipAccount::toJson (required, an object; without its own
//                   "id" it takes the outer one; where both exist the inner wins)
//   "autoRegister"  bool; absent or null reads as true
//   "centralId"     written only when set; a string, absent or null
//   "createdAt", "updatedAt"  ISO-8601 local times; absent or unreadable read
//                   as the time of reading
// A value of the wrong type (and a missing "domain" or "username" inside the
// account) makes fromJson throw, which fails the whole list it belongs to.
#include <optional>
#include <string>

#include "tavrin_sip/src/sip_account.h"
#include "velkira/src/data/velkira_model.h"

namespace tavrin {

class SipAccountModel : public VelkiraModel {
 public:
  static constexpr const char* kTableName = "sip_accounts";
  static constexpr const char* kDatabaseName = "tavrin_settings.db";

  SipAccountModel(SipAccount account, bool autoRegister, std::optional<std::string> centralId,
                  std::optional<VelkiraDateTime> createdAt = std::nullopt,
                  std::optional<VelkiraDateTime> updatedAt = std::nullopt);

  const SipAccount& account() const { return account_; }
  bool autoRegister() const { return autoRegister_; }
  const std::optional<std::string>& centralId() const { return centralId_; }

  // Replaces what is given; nothing given keeps the old value, so a copy never
  // clears centralId. Keeps createdAt; updatedAt becomes the current time.
  SipAccountModel copyWith(std::optional<SipAccount> account = std::nullopt,
                           std::optional<bool> autoRegister = std::nullopt,
                           std::optional<std::string> centralId = std::nullopt) const;

  std::string tableName() const override { return kTableName; }
  StorageStrategy storageStrategy() const override { return StorageStrategy::forSettings; }
  // Always the table's own policy, so that a save lands where loading and
  // deleting look, with or without the framework's configuration.
  StoragePolicy storagePolicy() const override { return tablePolicy(); }

  VelkiraJson toJson() const override;
  static SipAccountModel fromJson(const VelkiraJson& json);

  // Settings strategy, SQLite, no remote synchronisation, "sip_accounts",
  // retention 30 days (carried, never applied), "tavrin_settings.db".
  static StoragePolicy tablePolicy();

 private:
  SipAccount account_;
  bool autoRegister_;
  std::optional<std::string> centralId_;
};

}  // namespace tavrin
