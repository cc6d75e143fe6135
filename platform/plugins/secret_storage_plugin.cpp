#include "platform/plugins/secret_storage_plugin.h"

#include <libsecret/secret.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr const char* kSecretServiceName = "org.freedesktop.secrets";

// A schema whose attributes are all strings; the entry after the last one
// stays zero, the end of the list for libsecret.
SecretSchema stringSchema(const char* name, std::initializer_list<const char*> attributes) {
  SecretSchema s{};
  s.name = name;
  s.flags = SECRET_SCHEMA_NONE;
  std::size_t at = 0;
  for (const char* attribute : attributes) {
    s.attributes[at++] = {attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }
  return s;
}

const SecretSchema* schema() {
  static const SecretSchema s = stringSchema(SecretStoragePlugin::kSchemaName, {"key"});
  return &s;
}

const SecretSchema* folderSchema() {
  static const SecretSchema s =
      stringSchema(SecretStoragePlugin::kFolderSchemaName, {"key", "folder"});
  return &s;
}

// A remote error's D-Bus name ends with one of these.
bool remoteNameEndsWith(const GError* error, std::initializer_list<const char*> tails) {
  if (!g_dbus_error_is_remote_error(error)) return false;
  gchar* remote = g_dbus_error_get_remote_error(error);
  bool found = false;
  if (remote) {
    const std::string name(remote);
    for (const char* tail : tails) {
      const std::string t(tail);
      if (name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0) {
        found = true;
      }
    }
  }
  g_free(remote);
  return found;
}

}  // namespace

bool SecretStoragePlugin::notAnswering(const GError* error) {
  if (!error) return false;
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_NO_NETWORK:
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_UNKNOWN_METHOD:
      case G_DBUS_ERROR_UNKNOWN_INTERFACE:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
      case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
      case G_DBUS_ERROR_SPAWN_FILE_INVALID:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return true;
      default:
        break;
    }
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CLOSED:
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED:
      case G_IO_ERROR_TIMED_OUT:
      case G_IO_ERROR_CONNECTION_REFUSED:
      case G_IO_ERROR_NOT_FOUND:  // no bus socket
        return true;
      default:
        break;
    }
  }
  // A session of a keyring that was restarted is unknown to the new one.
  return remoteNameEndsWith(
      error, {".NoSession", ".UnknownObject", ".ServiceUnknown", ".NameHasNoOwner", ".NoReply",
              ".Disconnected", ".ChildExited"});
}

std::string SecretStoragePlugin::canonicalFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = fs::path(folder).lexically_normal();
  fs::path resolved = fs::weakly_canonical(path, ec);
  if (!ec) path = resolved;
  std::string out = path.string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// One operation of the channel, from the call to its answer, with its
// follow-ups (a new connection after a failure, other spellings of the folder).
struct SecretStoragePlugin::Operation {
  Operation(MethodResult r, GCancellable* c) : result(std::move(r)), cancellable(c) {
    g_object_ref(cancellable);
  }
  ~Operation() {
    g_object_unref(cancellable);
    for (GObject* item : others) g_object_unref(item);
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  MethodResult result;
  GCancellable* cancellable;
  std::string method;
  std::string key;
  std::string value;
  std::optional<std::string> folder;
  bool retried = false;
  std::string failure;  // the keyring's message, for an answer still owed
  GDBusConnection* bus = nullptr;
  // Items of this folder under another spelling of its path, still to delete.
  std::vector<GObject*> others;
};

namespace {
using Op = SecretStoragePlugin::Operation;

GHashTable* attributesOf(const Op& op, bool withFolder) {
  // Attributes go by name and value; libsecret adds the schema's name itself.
  // It keeps the table (not copies of its texts) until the operation ends,
  // so the table owns copies.
  GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attributes, g_strdup("key"), g_strdup(op.key.c_str()));
  if (withFolder && op.folder) {
    g_hash_table_insert(attributes, g_strdup("folder"), g_strdup(op.folder->c_str()));
  }
  return attributes;
}
}  // namespace

void SecretStoragePlugin::handle(const MethodCall& call, MethodResult result) {
  if (call.method == "owner") {
    const std::string* unlike = call.arguments.findString("unlike");
    return awaitOwner(unlike ? *unlike : std::string(), std::move(result));
  }
  const bool known = call.method == "read" || call.method == "write" || call.method == "delete";
  if (!known) return result.notImplemented();

  const std::string* key = call.arguments.findString("key");
  if (!key || key->empty()) return result.error("invalid-arguments", "Falta la clave del secreto");
  const std::string* value = call.arguments.findString("value");
  if (call.method == "write" && !value) {
    return result.error("invalid-arguments", "El valor del secreto debe ser un texto");
  }

  const std::string* folder = call.arguments.findString("folder");
  if (folder && folder->empty()) {
    return result.error("invalid-arguments", "La carpeta del secreto no puede estar vacía");
  }

  auto* op = new Operation(std::move(result), cancellable_);
  op->method = call.method;
  op->key = *key;
  if (value) op->value = *value;
  if (folder) op->folder = *folder;
  start(op);
}

void SecretStoragePlugin::start(Operation* op) {
  GHashTable* attributes = attributesOf(*op, true);
  const SecretSchema* itsSchema = op->folder ? folderSchema() : schema();
  if (op->method == "read") {
    secret_password_lookupv(itsSchema, attributes, op->cancellable, onLookedUp, op);
  } else if (op->method == "write") {
    std::string label = "Tavrin Diduzav: " + op->key;
    if (op->folder) label += " (" + *op->folder + ")";
    secret_password_storev(itsSchema, attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                           op->value.c_str(), op->cancellable, onStored, op);
  } else {
    secret_password_clearv(itsSchema, attributes, op->cancellable, onCleared, op);
  }
  g_hash_table_unref(attributes);
}

bool SecretStoragePlugin::refusal(const GError* error) {
  if (!error) return false;
  if (error->domain == SECRET_ERROR) return error->code == SECRET_ERROR_IS_LOCKED;
  if (error->domain == G_DBUS_ERROR) {
    return error->code == G_DBUS_ERROR_ACCESS_DENIED || error->code == G_DBUS_ERROR_AUTH_FAILED ||
           error->code == G_DBUS_ERROR_INVALID_ARGS;
  }
  if (error->domain == G_IO_ERROR) {
    return error->code == G_IO_ERROR_CANCELLED || error->code == G_IO_ERROR_PERMISSION_DENIED;
  }
  return false;
}

void SecretStoragePlugin::failed(Operation* op, GError* error) {
  std::unique_ptr<Operation> owned(op);
  const bool silent = notAnswering(error);
  const bool refused = refusal(error);
  op->failure = error && error->message ? error->message : "Error del llavero";
  g_clear_error(&error);
  if (!refused && !op->retried && !g_cancellable_is_cancelled(op->cancellable)) {
    // The keyring may have been restarted: what libsecret keeps of the old
    // one (its connection, its session, which the new one does not know) is
    // dropped and the operation is tried once more over a new one.
    op->retried = true;
    secret_service_disconnect();
    start(owned.release());
    return;
  }
  if (!silent) {
    op->result.error("keyring-error", op->failure);
    return;
  }
  // Not answering: a keyring that is not running (yet), or none at all.
  g_bus_get(G_BUS_TYPE_SESSION, op->cancellable, onBus, owned.release());
}

void SecretStoragePlugin::onBus(GObject*, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Operation> op(static_cast<Operation*>(data));
  GError* error = nullptr;
  op->bus = g_bus_get_finish(res, &error);
  if (!op->bus) {
    g_clear_error(&error);
    op->result.error("keyring-absent", "no hay sesión de D-Bus");
    return;
  }
  Operation* raw = op.release();
  g_dbus_connection_call(raw->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner",
                         g_variant_new("(s)", kSecretServiceName), G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NONE, 5000, raw->cancellable, onOwnerAsked, raw);
}

void SecretStoragePlugin::onOwnerAsked(GObject*, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Operation> op(static_cast<Operation*>(data));
  GVariant* reply = g_dbus_connection_call_finish(op->bus, res, nullptr);
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  if (owned) {
    g_clear_object(&op->bus);
    op->result.error("keyring-silent", op->failure);
    return;
  }
  Operation* raw = op.release();
  g_dbus_connection_call(raw->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "ListActivatableNames", nullptr,
                         G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, raw->cancellable,
                         onActivatableAsked, raw);
}

void SecretStoragePlugin::onActivatableAsked(GObject*, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Operation> op(static_cast<Operation*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(op->bus, res, &error);
  g_clear_object(&op->bus);
  if (!reply) {
    // The bus itself does not answer: say what the keyring's call said.
    g_clear_error(&error);
    op->result.error("keyring-silent", op->failure);
    return;
  }
  bool activatable = false;
  GVariantIter* names = nullptr;
  g_variant_get(reply, "(as)", &names);
  const gchar* name = nullptr;
  while (g_variant_iter_next(names, "&s", &name)) {
    if (g_strcmp0(name, kSecretServiceName) == 0) activatable = true;
  }
  g_variant_iter_free(names);
  g_variant_unref(reply);
  if (activatable) {
    op->result.error("keyring-silent", op->failure);
  } else {
    op->result.error("keyring-absent", "nada en la sesión ofrece org.freedesktop.secrets");
  }
}

void SecretStoragePlugin::onStored(GObject*, GAsyncResult* res, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GError* error = nullptr;
  if (!secret_password_store_finish(res, &error)) return failed(op, error);
  if (!op->folder) {
    op->result.success();
    delete op;
    return;
  }
  searchOtherSpellings(op);
}

void SecretStoragePlugin::onLookedUp(GObject*, GAsyncResult* res, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_finish(res, &error);
  if (error) {
    secret_password_free(secret);
    return failed(op, error);
  }
  if (secret) {
    std::string value(secret);
    secret_password_free(secret);
    op->result.success(std::move(value));
    delete op;
    return;
  }
  if (!op->folder) {
    op->result.success();
    delete op;
    return;
  }
  // Perhaps written under another spelling of the folder's path.
  searchOtherSpellings(op);
}

void SecretStoragePlugin::onCleared(GObject*, GAsyncResult* res, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GError* error = nullptr;
  secret_password_clear_finish(res, &error);  // FALSE without error: nothing to delete
  if (error) return failed(op, error);
  if (!op->folder) {
    op->result.success();
    delete op;
    return;
  }
  searchOtherSpellings(op);
}

void SecretStoragePlugin::searchOtherSpellings(Operation* op) {
  GHashTable* attributes = attributesOf(*op, false);
  // The items alone: a secret is loaded only for the one item a read returns.
  secret_password_searchv(folderSchema(), attributes,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
                          op->cancellable, onSearched, op);
  g_hash_table_unref(attributes);
}

void SecretStoragePlugin::onSearched(GObject*, GAsyncResult* res, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GError* error = nullptr;
  GList* found = secret_password_search_finish(res, &error);
  if (error) {
    if (op->method == "read") return failed(op, error);
    // The item of this spelling is written or gone; the others are tried
    // again at the next write or delete.
    g_clear_error(&error);
    op->result.success();
    delete op;
    return;
  }
  const std::string own = canonicalFolder(*op->folder);
  // A read takes the most recently written of the other spellings (the one
  // its later write keeps in place of all of them); a write or delete takes
  // away every other spelling of its own folder, and nothing of another.
  GObject* newest = nullptr;
  guint64 newestModified = 0;
  for (GList* l = found; l; l = l->next) {
    GObject* item = G_OBJECT(l->data);
    GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(item));
    const char* folder =
        attributes ? static_cast<const char*>(g_hash_table_lookup(attributes, "folder")) : nullptr;
    const bool other = folder && *op->folder != folder && canonicalFolder(folder) == own;
    if (attributes) g_hash_table_unref(attributes);
    if (!other || !SECRET_IS_ITEM(item)) continue;
    if (op->method == "read") {
      const guint64 modified = secret_item_get_modified(SECRET_ITEM(item));
      if (!newest || modified > newestModified) {
        newest = item;
        newestModified = modified;
      }
    } else {
      op->others.push_back(G_OBJECT(g_object_ref(item)));
    }
  }
  if (op->method == "read") {
    if (newest) {
      op->others.push_back(G_OBJECT(g_object_ref(newest)));
      g_list_free_full(found, g_object_unref);
      secret_item_load_secret(SECRET_ITEM(op->others.back()), op->cancellable, onOtherLoaded, op);
      return;
    }
    g_list_free_full(found, g_object_unref);
    op->result.success();
    delete op;
    return;
  }
  g_list_free_full(found, g_object_unref);
  deleteNextOther(op);
}

void SecretStoragePlugin::onOtherLoaded(GObject* source, GAsyncResult* res, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GError* error = nullptr;
  if (!secret_item_load_secret_finish(SECRET_ITEM(source), res, &error)) return failed(op, error);
  std::optional<std::string> secret;
  if (SecretValue* v = secret_item_get_secret(SECRET_ITEM(source))) {
    const gchar* text = secret_value_get_text(v);
    secret = std::string(text ? text : "");
    secret_value_unref(v);
  }
  if (secret) {
    op->result.success(std::move(*secret));
  } else {
    op->result.success();
  }
  delete op;
}

void SecretStoragePlugin::deleteNextOther(Operation* op) {
  if (op->others.empty()) {
    op->result.success();
    delete op;
    return;
  }
  GObject* item = op->others.back();
  op->others.pop_back();
  secret_item_delete(SECRET_ITEM(item), op->cancellable, onOtherDeleted, op);
  g_object_unref(item);
}

void SecretStoragePlugin::onOtherDeleted(GObject* source, GAsyncResult* res, gpointer data) {
  auto* op = static_cast<Operation*>(data);
  GError* error = nullptr;
  secret_item_delete_finish(SECRET_ITEM(source), res, &error);
  g_clear_error(&error);  // left for the next write or delete
  deleteNextOther(op);
}

void SecretStoragePlugin::awaitOwner(std::string unlike, MethodResult result) {
  if (ownerKnown_ && owner_ != unlike) return result.success(owner_);
  ownerWaiters_.emplace_back(std::move(unlike), std::move(result));
  if (ownerWatch_ != 0) return;
  // The bus tells when the name gets an owner, changes it or loses it; with
  // no session bus at all it says at once that nothing owns it.
  ownerWatch_ =
      g_bus_watch_name(G_BUS_TYPE_SESSION, kSecretServiceName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                       onNameAppeared, onNameVanished, this, nullptr);
}

void SecretStoragePlugin::ownerIs(std::string owner) {
  ownerKnown_ = true;
  owner_ = std::move(owner);
  std::vector<std::pair<std::string, MethodResult>> waiting = std::move(ownerWaiters_);
  ownerWaiters_.clear();
  for (auto& [unlike, result] : waiting) {
    if (unlike != owner_) {
      result.success(owner_);
    } else {
      ownerWaiters_.emplace_back(std::move(unlike), std::move(result));
    }
  }
}

void SecretStoragePlugin::onNameAppeared(GDBusConnection*, const gchar*, const gchar* owner,
                                         gpointer self) {
  static_cast<SecretStoragePlugin*>(self)->ownerIs(owner ? owner : "");
}

void SecretStoragePlugin::onNameVanished(GDBusConnection*, const gchar*, gpointer self) {
  static_cast<SecretStoragePlugin*>(self)->ownerIs("");
}

void SecretStoragePlugin::registerWithRegistrar(PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<SecretStoragePlugin>(registrar));
}

SecretStoragePlugin::SecretStoragePlugin(PluginRegistrar& registrar)
    : channel_(std::make_unique<MethodChannel>(registrar.messenger(), kChannelName)),
      cancellable_(g_cancellable_new()) {
  channel_->setMethodCallHandler(
      [this](const MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
}

SecretStoragePlugin::~SecretStoragePlugin() {
  if (ownerWatch_ != 0) g_bus_unwatch_name(ownerWatch_);
  channel_.reset();
  // Operations still running finish with "cancelled"; their answers go nowhere.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
}

}  // namespace platform
