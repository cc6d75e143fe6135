#pragma once
// SecureSecretStore: secrets in the desktop keyring (the freedesktop Secret
// Service), reached through the secret-storage plug-in of the program's view
// over the channel "tavrin/secret_storage" ("read", "write", "delete" by key).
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

  explicit SecureSecretStore(MessengerSource messenger);
  explicit SecureSecretStore(std::shared_ptr<platform::BinaryMessenger> messenger);

  platform::Task<std::optional<std::string>> read(std::string key) override;
  platform::Task<void> write(std::string key, std::string value) override;
  platform::Task<void> remove(std::string key) override;

 private:
  MessengerSource messenger_;
};

}  // namespace tavrin
