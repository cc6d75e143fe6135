#pragma once
// Named secrets in the desktop keyring (the freedesktop Secret Service, through
// libsecret's asynchronous API), reached over the channel "tavrin/secret_storage".
//
//   "read"    {"key": s, "folder"?: s}              -> the secret | null when there is none
//   "write"   {"key": s, "value": s, "folder"?: s}  -> null
//   "delete"  {"key": s, "folder"?: s}              -> null (also when there was none)
//   "owner"   {"unlike": s}                         -> the bus name owning
//             org.freedesktop.secrets ("" while none does), answered as soon
//             as it differs from "unlike": the service's arrival (or its
//             leaving, or a new one in its place) as the bus announces it,
//             never polled
//
// The keyring's trouble is answered with an error code that tells its kind,
// and the keyring's message: "keyring-error" when it refused (locked, denied);
// "keyring-silent" when it did not answer (not running yet, gone, no reply)
// while the session has a Secret Service, running or able to start;
// "keyring-absent" when nothing on the session bus owns or can start
// org.freedesktop.secrets (a desktop without a keyring), or there is no
// session bus. Arguments of the wrong shape: "invalid-arguments".
//
// After any failure but a refusal, what libsecret keeps of the Secret
// Service (its connection and session) is dropped and the operation is tried
// once more over a new one: a keyring restarted while the program runs is
// used again.
//
// A folder is matched by its canonical path: a read that finds no item under
// the folder as given takes the item most recently written under another
// spelling of the same path (a trailing "/", "//", ".", a symlink), loading
// the secret of that one item only; a write or a delete also deletes such
// items of its own folder, so one item per folder remains. Secrets go to the default
// collection. Without "folder" they are items of kSchemaName keyed by the
// attribute "key" (as every secret was kept before data folders had their
// own); with it, items of kFolderSchemaName keyed by "key" and "folder", so a
// folder's secrets and those without a folder never match each other's
// lookups or deletes.
// Nothing here ever logs a secret.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel/method_channel.h"
#include "platform/channel/plugin.h"
#include "platform/channel/plugin_registrar.h"

typedef struct _GCancellable GCancellable;
typedef struct _GError GError;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef void* gpointer;
typedef struct _GDBusConnection GDBusConnection;
typedef char gchar;
typedef unsigned int guint;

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

  // Whether a libsecret or GDBus error means the keyring did not answer (as
  // opposed to answering with a refusal).
  static bool notAnswering(const GError* error);
  // Whether it means the keyring answered and said no (locked, denied,
  // dismissed): nothing to try again.
  static bool refusal(const GError* error);
  // The path with "." and ".." resolved, repeated and trailing "/" dropped
  // and symlinks followed as far as the path exists.
  static std::string canonicalFolder(const std::string& folder);

  struct Operation;

 private:
  void handle(const MethodCall& call, MethodResult result);
  static void start(Operation* op);
  static void failed(Operation* op, GError* error);
  static void searchOtherSpellings(Operation* op);
  static void deleteNextOther(Operation* op);
  static void onStored(GObject*, GAsyncResult* res, gpointer data);
  static void onLookedUp(GObject*, GAsyncResult* res, gpointer data);
  static void onCleared(GObject*, GAsyncResult* res, gpointer data);
  static void onSearched(GObject*, GAsyncResult* res, gpointer data);
  static void onOtherDeleted(GObject* source, GAsyncResult* res, gpointer data);
  static void onOtherLoaded(GObject* source, GAsyncResult* res, gpointer data);
  static void onBus(GObject*, GAsyncResult* res, gpointer data);
  static void onOwnerAsked(GObject*, GAsyncResult* res, gpointer data);
  static void onActivatableAsked(GObject*, GAsyncResult* res, gpointer data);
  // The secret service's owner, followed on the session bus from the first
  // "owner" call on.
  void awaitOwner(std::string unlike, MethodResult result);
  void ownerIs(std::string owner);
  static void onNameAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self);
  static void onNameVanished(GDBusConnection*, const gchar*, gpointer self);

  std::unique_ptr<MethodChannel> channel_;
  GCancellable* cancellable_;
  guint ownerWatch_ = 0;
  bool ownerKnown_ = false;
  std::string owner_;
  std::vector<std::pair<std::string, MethodResult>> ownerWaiters_;
};

}  // namespace platform
