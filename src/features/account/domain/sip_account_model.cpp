/*
 * Builds the model of a stored line, makes changed copies of it and carries it to JSON and back.
 * toJson and fromJson share the member names, so a name changed in one must change in the other.
 * New, copied and loaded models all go through the constructor, which gives the model the id of
 * its account.
 */
#include "src/features/account/domain/sip_account_model.h"

#include <utility>

#include "velkira/src/data/velkira_record_fields.h"

namespace tavrin {

// The base is initialised before the members, so account.id is read while account is still whole;
// account_ then takes it over by move.
SipAccountModel::SipAccountModel(SipAccount account, bool autoRegister,
                                 std::optional<std::string> centralId,
                                 std::optional<VelkiraDateTime> createdAt,
                                 std::optional<VelkiraDateTime> updatedAt)
    : VelkiraModel(account.id, createdAt, updatedAt),
      account_(std::move(account)),
      autoRegister_(autoRegister),
      centralId_(std::move(centralId)) {}

SipAccountModel SipAccountModel::copyWith(std::optional<SipAccount> account,
                                          std::optional<bool> autoRegister,
                                          std::optional<std::string> centralId) const {
  // The id comes from the account in use, so passing an account with another id gives a model with
  // that id.
  return SipAccountModel(
      account ? std::move(*account) : account_, autoRegister.value_or(autoRegister_),
      centralId ? std::move(centralId) : centralId_, createdAt(), VelkiraDateTime::now());
}

VelkiraJson SipAccountModel::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id();
  j["account"] = account_.toJson();
  j["autoRegister"] = autoRegister_;
  if (centralId_) j["centralId"] = *centralId_;
  j["createdAt"] = createdAt().toIso8601String();
  j["updatedAt"] = updatedAt().toIso8601String();
  return j;
}

SipAccountModel SipAccountModel::fromJson(const VelkiraJson& json) {
  const VelkiraRecordFields f(json, "SipAccountModel");
  f.requireObject("the record");
  const VelkiraJson* id = f.member("id");
  // typeError has to leave the function, because id and inner are dereferenced below without
  // another check.
  if (!id || !id->is_string()) f.typeError("\"id\" must be a string");
  const VelkiraJson* inner = f.member("account");
  if (!inner || !inner->is_object()) f.typeError("\"account\" must be an object");

  VelkiraJson account = *inner;
  // With outer id "a", an inner id that is missing or null becomes "a", while an inner "b" stays
  // and the model loads as "b".
  if (auto it = account.find("id"); it == account.end() || it->is_null()) account["id"] = *id;

  const bool autoRegister = f.optionalBool("autoRegister", true);
  std::optional<std::string> centralId = f.optionalString("centralId");
  // The inner account's id is the model's id.
  return SipAccountModel(SipAccount::fromJson(account), autoRegister, std::move(centralId),
                         f.time("createdAt"), f.time("updatedAt"));
}

StoragePolicy SipAccountModel::tablePolicy() {
  return StoragePolicy(StorageStrategy::forSettings, StorageDriverType::sqlite,
                       RemoteSyncType::none, kTableName, 30, std::string(kDatabaseName));
}

}  // namespace tavrin
