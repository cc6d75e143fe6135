#include "src/features/account/domain/sip_account_model.h"

#include <utility>

namespace tavrin {
namespace {

[[noreturn]] void typeError(const VelkiraJson& json, const std::string& what) {
  throw nlohmann::json::type_error::create(302, "SipAccountModel: " + what, &json);
}

const VelkiraJson* member(const VelkiraJson& json, const char* key) {
  auto it = json.find(key);
  return it == json.end() ? nullptr : &*it;
}

// A stored time; anything unreadable is the time of reading.
std::optional<VelkiraDateTime> timeOf(const VelkiraJson& json, const char* key) {
  const VelkiraJson* v = member(json, key);
  if (!v || !v->is_string()) return std::nullopt;
  return VelkiraDateTime::tryParse(v->get<std::string>());
}

}  // namespace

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
  if (!json.is_object()) typeError(json, "the record must be a JSON object");
  const VelkiraJson* id = member(json, "id");
  if (!id || !id->is_string()) typeError(json, "\"id\" must be a string");
  const VelkiraJson* inner = member(json, "account");
  if (!inner || !inner->is_object()) typeError(json, "\"account\" must be an object");

  VelkiraJson account = *inner;
  if (auto it = account.find("id"); it == account.end() || it->is_null()) account["id"] = *id;

  bool autoRegister = true;
  if (const VelkiraJson* v = member(json, "autoRegister"); v && !v->is_null()) {
    if (!v->is_boolean()) typeError(json, "\"autoRegister\" must be a bool or null");
    autoRegister = v->get<bool>();
  }
  std::optional<std::string> centralId;
  if (const VelkiraJson* v = member(json, "centralId"); v && !v->is_null()) {
    if (!v->is_string()) typeError(json, "\"centralId\" must be a string or null");
    centralId = v->get<std::string>();
  }
  // The inner account's id is the model's id.
  return SipAccountModel(SipAccount::fromJson(account), autoRegister, std::move(centralId),
                         timeOf(json, "createdAt"), timeOf(json, "updatedAt"));
}

StoragePolicy SipAccountModel::tablePolicy() {
  return StoragePolicy(StorageStrategy::forSettings, StorageDriverType::sqlite,
                       RemoteSyncType::none, kTableName, 30, std::string(kDatabaseName));
}

}  // namespace tavrin
