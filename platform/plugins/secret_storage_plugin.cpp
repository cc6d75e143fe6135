#include "platform/plugins/secret_storage_plugin.h"

#include <libsecret/secret.h>

namespace platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      SecretStoragePlugin::kSchemaName,
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

const SecretSchema* folderSchema() {
  static const SecretSchema s = {
      SecretStoragePlugin::kFolderSchemaName,
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SecretSchemaAttributeType(0)}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &s;
}

// What travels through libsecret's callback: the answer still owed.
struct Pending {
  explicit Pending(MethodResult r) : result(std::move(r)) {}
  MethodResult result;
};

void answerError(Pending& pending, GError* error) {
  pending.result.error("keyring-error",
                       error && error->message ? error->message : "Error del llavero");
  g_clear_error(&error);
}

void onStored(GObject*, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  if (!secret_password_store_finish(res, &error)) return answerError(*pending, error);
  pending->result.success();
}

void onLookedUp(GObject*, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_finish(res, &error);
  if (error) {
    secret_password_free(secret);
    return answerError(*pending, error);
  }
  if (!secret) return pending->result.success();
  std::string value(secret);
  secret_password_free(secret);
  pending->result.success(std::move(value));
}

void onCleared(GObject*, GAsyncResult* res, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* error = nullptr;
  secret_password_clear_finish(res, &error);  // FALSE without error: nothing to delete
  if (error) return answerError(*pending, error);
  pending->result.success();
}

}  // namespace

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
  channel_.reset();
  // Operations still running finish with "cancelled"; their answers go nowhere.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
}

void SecretStoragePlugin::handle(const MethodCall& call, MethodResult result) {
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

  // Attributes go by name and value; libsecret adds the schema's name itself.
  // It keeps the table (not copies of its texts) until the operation ends,
  // so the table owns copies.
  GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  g_hash_table_insert(attributes, g_strdup("key"), g_strdup(key->c_str()));
  if (folder) g_hash_table_insert(attributes, g_strdup("folder"), g_strdup(folder->c_str()));
  const SecretSchema* itsSchema = folder ? folderSchema() : schema();

  auto* pending = new Pending(std::move(result));
  if (call.method == "read") {
    secret_password_lookupv(itsSchema, attributes, cancellable_, onLookedUp, pending);
  } else if (call.method == "write") {
    std::string label = "Tavrin Diduzav: " + *key;
    if (folder) label += " (" + *folder + ")";
    secret_password_storev(itsSchema, attributes, SECRET_COLLECTION_DEFAULT, label.c_str(),
                           value->c_str(), cancellable_, onStored, pending);
  } else {
    secret_password_clearv(itsSchema, attributes, cancellable_, onCleared, pending);
  }
  g_hash_table_unref(attributes);
}

}  // namespace platform
