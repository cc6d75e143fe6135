#pragma once
// SecureSecretStore: secrets in the desktop keyring (the freedesktop Secret
// Service), reached through the secret-storage plug-in of the program's view
// over the channel "tavrin/secret_storage" ("read", "write", "delete" by key,
// each secret of one data folder or of none).
//
// The keyring's own trouble (no keyring service, locked, refused) and a
// missing plug-in fail the operation with SecretStoreError carrying the
// keyring's reason, never the secret.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/channel/binary_messenger.h"
#include "src/features/account/data/secret_store.h"

namespace tavrin {

class SecureSecretStore : public SecretStore {
 public:
  static constexpr const char* kChannelName = "tavrin/secret_storage";

  // Where the plug-in listens, asked at every operation (nullptr: nowhere).
  using MessengerSource = std::function<std::shared_ptr<platform::BinaryMessenger>()>;

  // folder: the data folder whose own secrets these are (sent as "folder");
  // none: the secrets kept without a folder, as older versions kept them all.
  explicit SecureSecretStore(MessengerSource messenger,
                             std::optional<std::string> folder = std::nullopt);
  explicit SecureSecretStore(std::shared_ptr<platform::BinaryMessenger> messenger,
                             std::optional<std::string> folder = std::nullopt);

  platform::Task<std::optional<std::string>> read(std::string key) override;
  platform::Task<void> write(std::string key, std::string value) override;
  platform::Task<void> remove(std::string key) override;
  std::shared_ptr<SecretStore> scopedTo(const std::string& folder) const override;
  platform::Task<std::string> serviceOwnerOtherThan(std::string owner) override;

 private:
  platform::ChannelMap keyArguments(std::string key) const;

  MessengerSource messenger_;
  std::optional<std::string> folder_;
};

}  // namespace tavrin
