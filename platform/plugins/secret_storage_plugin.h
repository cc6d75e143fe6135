#pragma once
// Named secrets in the desktop keyring (the freedesktop Secret Service, through
// libsecret's asynchronous API), reached over the channel "tavrin/secret_storage".
//
//   "read"    {"key": s, "folder"?: s}              -> the secret | null when there is none
//   "write"   {"key": s, "value": s, "folder"?: s}  -> null
//   "delete"  {"key": s, "folder"?: s}              -> null (also when there was none)
//
// Every trouble of the keyring (no service on the bus, locked, refused) is
// answered with the error "keyring-error" and the keyring's message; arguments
// of the wrong shape with "invalid-arguments". Secrets go to the default
// collection. Without "folder" they are items of kSchemaName keyed by the
// attribute "key" (as every secret was kept before data folders had their
// own); with it, items of kFolderSchemaName keyed by "key" and "folder", so a
// folder's secrets and those without a folder never match each other's
// lookups or deletes.
// Nothing here ever logs a secret.
#include <memory>

#include "platform/channel/method_channel.h"
#include "platform/channel/plugin.h"
#include "platform/channel/plugin_registrar.h"

typedef struct _GCancellable GCancellable;

namespace platform {

class SecretStoragePlugin final : public Plugin {
 public:
  static constexpr const char* kPluginName = "SecretStoragePlugin";
  static constexpr const char* kChannelName = "tavrin/secret_storage";
  static constexpr const char* kSchemaName = "com.tavrin.diduzav.Secret";
  static constexpr const char* kFolderSchemaName = "com.tavrin.diduzav.FolderSecret";

  static void registerWithRegistrar(PluginRegistrar& registrar);

  explicit SecretStoragePlugin(PluginRegistrar& registrar);
  ~SecretStoragePlugin() override;

 private:
  void handle(const MethodCall& call, MethodResult result);

  std::unique_ptr<MethodChannel> channel_;
  GCancellable* cancellable_;
};

}  // namespace platform
