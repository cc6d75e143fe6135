/*
 * Turns each store operation into one method call over the platform channel, and an unsuccessful
 * answer into a SecretStoreError. The public methods build an argument map and ask messenger_ for
 * the current messenger; call sends the request and passes the response through check, and a small
 * coroutine then converts the result to the type the operation promises. Failures travel through
 * the awaited tasks up to the caller.
 */
#include "src/features/account/data/secure_secret_store.h"

#include <utility>

#include "platform/channel/method_channel.h"
#include "platform/view/app_binding.h"
#include "src/features/account/data/secret_store_error.h"

namespace tavrin {
namespace {

// Throws unless the answer is a success.
void check(const platform::MethodResponse& response) {
  if (response.isSuccess()) return;
  if (response.isNotImplemented()) {
    throw SecretStoreError("No hay acceso al llavero del sistema", SecretStoreReach::absent);
  }
  // The plug-in's message is preferred; when it is empty the error code stands in for it.
  std::string reason =
      response.errorMessage().empty() ? response.errorCode() : response.errorMessage();
  const std::string& code = response.errorCode();
  if (code == "keyring-absent") {
    throw SecretStoreError("No hay llavero del sistema en este escritorio: " + reason,
                           SecretStoreReach::absent);
  }
  if (code == "keyring-silent") {
    throw SecretStoreError("El llavero del sistema no responde: " + reason,
                           SecretStoreReach::notAnswering);
  }
  // A code not listed above counts as a refusal, through the default reach of SecretStoreError.
  throw SecretStoreError("El llavero del sistema falló: " + reason);
}

// One call to the plug-in; the value of its successful answer.
platform::Task<platform::ChannelValue> call(std::shared_ptr<platform::BinaryMessenger> messenger,
                                            std::string method, platform::ChannelMap arguments) {
  platform::MethodChannel channel(messenger, SecureSecretStore::kChannelName);
  const platform::MethodResponse response =
      co_await channel.invokeMethod(method, platform::ChannelValue(std::move(arguments)));
  check(response);
  co_return response.result();
}

platform::Task<std::optional<std::string>> textOf(platform::Task<platform::ChannelValue> answer) {
  const platform::ChannelValue value = co_await answer;
  // Null means there is no secret under the key and is not an error; an empty text is still a
  // present value.
  if (value.isNull()) co_return std::nullopt;
  const auto* text = value.getIf<std::string>();
  if (!text) throw SecretStoreError("El llavero del sistema dio un valor que no es un texto");
  co_return *text;
}

// Drops the answer's value; awaiting it is what passes a failure on to the caller.
platform::Task<void> done(platform::Task<platform::ChannelValue> answer) {
  co_await answer;
}

}  // namespace

SecureSecretStore::SecureSecretStore(MessengerSource messenger, std::optional<std::string> folder)
    : messenger_(std::move(messenger)), folder_(std::move(folder)) {}

SecureSecretStore::SecureSecretStore(std::shared_ptr<platform::BinaryMessenger> messenger,
                                     std::optional<std::string> folder)
    : messenger_([messenger] { return messenger; }), folder_(std::move(folder)) {}

platform::ChannelMap SecureSecretStore::keyArguments(std::string key) const {
  platform::ChannelMap arguments;
  arguments["key"] = std::move(key);
  // Sent only when a folder is set. read, write and remove all build their arguments here, so the
  // three address the same entry for a given key.
  if (folder_) arguments["folder"] = *folder_;
  return arguments;
}

std::shared_ptr<SecretStore> SecureSecretStore::scopedTo(const std::string& folder) const {
  // Replaces the folder instead of nesting it: scoping a store of folder A to B gives B alone. The
  // messenger source is handed on, so the new store also asks it at each operation.
  return std::make_shared<SecureSecretStore>(messenger_, folder);
}

platform::Task<std::optional<std::string>> SecureSecretStore::read(std::string key) {
  return textOf(call(messenger_ ? messenger_() : nullptr, "read", keyArguments(std::move(key))));
}

platform::Task<void> SecureSecretStore::write(std::string key, std::string value) {
  platform::ChannelMap arguments = keyArguments(std::move(key));
  arguments["value"] = std::move(value);
  return done(call(messenger_ ? messenger_() : nullptr, "write", std::move(arguments)));
}

platform::Task<void> SecureSecretStore::remove(std::string key) {
  return done(call(messenger_ ? messenger_() : nullptr, "delete", keyArguments(std::move(key))));
}

platform::Task<std::string> SecureSecretStore::serviceOwnerOtherThan(std::string owner) {
  platform::ChannelMap arguments;
  arguments["unlike"] = std::move(owner);
  // The lambda captures nothing and takes the answer as a parameter, which the coroutine keeps in
  // its own frame. A capture would dangle, because the lambda itself is a temporary that ends with
  // this statement.
  return [](platform::Task<platform::ChannelValue> answer) -> platform::Task<std::string> {
    const platform::ChannelValue value = co_await answer;
    const auto* text = value.getIf<std::string>();
    if (!text) throw SecretStoreError("El llavero del sistema dio un dueño que no es un texto");
    co_return *text;
  }(call(messenger_ ? messenger_() : nullptr, "owner", std::move(arguments)));
}

std::shared_ptr<SecretStore> SecretStore::platform() {
  // The binding is looked up at each call, so a store made before it exists picks it up later;
  // without one the messenger is null.
  return std::make_shared<SecureSecretStore>([]() -> std::shared_ptr<platform::BinaryMessenger> {
    auto* binding = platform::AppBinding::instance();
    return binding ? binding->messenger() : nullptr;
  });
}

}  // namespace tavrin
