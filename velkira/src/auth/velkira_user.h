#pragma once
// VelkiraUser: the framework's user, an immutable value compared over all fields.
#include <optional>
#include <string>

#include "velkira/src/auth/velkira_auth_provider.h"
#include "velkira/src/config/config_json.h"
#include "velkira/src/data/velkira_date_time.h"

class VelkiraUser {
 public:
  static constexpr const char* kDefaultDisplayName = "Usuario";

  explicit VelkiraUser(std::string id, std::optional<std::string> email = std::nullopt,
                       std::string displayName = kDefaultDisplayName,
                       std::optional<std::string> photoUrl = std::nullopt,
                       VelkiraAuthProvider provider = VelkiraAuthProvider::guest,
                       bool isAnonymous = false, VelkiraJson metadata = VelkiraJson::object(),
                       std::optional<VelkiraDateTime> createdAt = std::nullopt,
                       std::optional<VelkiraDateTime> lastSignInAt = std::nullopt);

  const std::string& id() const { return id_; }
  const std::optional<std::string>& email() const { return email_; }
  const std::string& displayName() const { return displayName_; }
  const std::optional<std::string>& photoUrl() const { return photoUrl_; }
  VelkiraAuthProvider provider() const { return provider_; }
  bool isAnonymous() const { return isAnonymous_; }
  // A JSON object.
  const VelkiraJson& metadata() const { return metadata_; }
  const VelkiraDateTime& createdAt() const { return createdAt_; }
  const std::optional<VelkiraDateTime>& lastSignInAt() const { return lastSignInAt_; }

  // "id" must be a string; "email", "displayName", "photoUrl" and "provider" strings
  // or absent; "isAnonymous" a bool or absent (null counts as absent); any other type
  // throws std::invalid_argument naming the key. "metadata" is taken only when it is
  // an object. "createdAt" absent or not a date gives the current local time and
  // "lastSignInAt" none, but a value that is not a string throws.
  static VelkiraUser fromJson(const VelkiraJson& json);
  // The nine keys in field order; absent values as null, the provider by name, the
  // times as ISO-8601 text.
  VelkiraJson toJson() const;

  bool operator==(const VelkiraUser&) const = default;

 private:
  std::string id_;
  std::optional<std::string> email_;
  std::string displayName_;
  std::optional<std::string> photoUrl_;
  VelkiraAuthProvider provider_;
  bool isAnonymous_;
  VelkiraJson metadata_;
  VelkiraDateTime createdAt_;
  std::optional<VelkiraDateTime> lastSignInAt_;
};
