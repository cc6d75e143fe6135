#include "velkira/src/auth/velkira_user.h"

#include <stdexcept>

namespace {

const VelkiraJson* present(const VelkiraJson& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] void wrongType(const char* key, const char* expected) {
  throw std::invalid_argument(std::string("VelkiraUser: \"") + key + "\" must be " + expected);
}

std::optional<std::string> optionalString(const VelkiraJson& json, const char* key) {
  const VelkiraJson* v = present(json, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, "a string");
  return v->get<std::string>();
}

std::optional<VelkiraDateTime> optionalTime(const VelkiraJson& json, const char* key) {
  auto text = optionalString(json, key);
  if (!text) return std::nullopt;
  return VelkiraDateTime::tryParse(*text);
}

VelkiraJson orNull(const std::optional<std::string>& v) {
  return v ? VelkiraJson(*v) : VelkiraJson(nullptr);
}

}  // namespace

VelkiraUser::VelkiraUser(std::string id, std::optional<std::string> email, std::string displayName,
                         std::optional<std::string> photoUrl, VelkiraAuthProvider provider,
                         bool isAnonymous, VelkiraJson metadata,
                         std::optional<VelkiraDateTime> createdAt,
                         std::optional<VelkiraDateTime> lastSignInAt)
    : id_(std::move(id)),
      email_(std::move(email)),
      displayName_(std::move(displayName)),
      photoUrl_(std::move(photoUrl)),
      provider_(provider),
      isAnonymous_(isAnonymous),
      metadata_(metadata.is_object() ? std::move(metadata) : VelkiraJson::object()),
      createdAt_(createdAt ? *createdAt : VelkiraDateTime::now()),
      lastSignInAt_(lastSignInAt) {}

VelkiraUser VelkiraUser::fromJson(const VelkiraJson& json) {
  if (!json.is_object()) throw std::invalid_argument("VelkiraUser: not a JSON object");
  const VelkiraJson* id = present(json, "id");
  if (!id || !id->is_string()) wrongType("id", "a string");
  auto email = optionalString(json, "email");
  auto displayName = optionalString(json, "displayName");
  auto photoUrl = optionalString(json, "photoUrl");
  auto provider = optionalString(json, "provider");
  bool anonymous = false;
  if (const VelkiraJson* v = present(json, "isAnonymous")) {
    if (!v->is_boolean()) wrongType("isAnonymous", "a bool");
    anonymous = v->get<bool>();
  }
  VelkiraJson metadata = VelkiraJson::object();
  if (const VelkiraJson* v = present(json, "metadata"); v && v->is_object()) metadata = *v;
  auto createdAt = optionalTime(json, "createdAt");
  auto lastSignInAt = optionalTime(json, "lastSignInAt");
  return VelkiraUser(
      id->get<std::string>(), std::move(email), displayName ? *displayName : kDefaultDisplayName,
      std::move(photoUrl),
      provider ? velkiraAuthProviderFromString(*provider) : VelkiraAuthProvider::guest, anonymous,
      std::move(metadata), createdAt, lastSignInAt);
}

VelkiraJson VelkiraUser::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["id"] = id_;
  j["email"] = orNull(email_);
  j["displayName"] = displayName_;
  j["photoUrl"] = orNull(photoUrl_);
  j["provider"] = nameOf(provider_);
  j["isAnonymous"] = isAnonymous_;
  j["metadata"] = metadata_;
  j["createdAt"] = createdAt_.toIso8601String();
  j["lastSignInAt"] =
      lastSignInAt_ ? VelkiraJson(lastSignInAt_->toIso8601String()) : VelkiraJson(nullptr);
  return j;
}
