#include "src/features/backup/data/channel_backup_file_chooser.h"

#include <stdexcept>
#include <utility>

#include "platform/channel/method_channel.h"
#include "platform/view/app_binding.h"

namespace tavrin {
namespace {

platform::ChannelList jsonTypeGroups() {
  platform::ChannelMap group;
  group["label"] = "JSON";
  group["extensions"] = platform::ChannelList{"json"};
  group["mimeTypes"] = platform::ChannelList{"application/json"};
  return platform::ChannelList{platform::ChannelValue(std::move(group))};
}

platform::Task<std::optional<std::string>> ask(std::shared_ptr<platform::BinaryMessenger> messenger,
                                               std::string method, platform::ChannelMap arguments) {
  platform::MethodChannel channel(messenger, ChannelBackupFileChooser::kChannelName);
  auto answer = channel.invokeMethod(method, platform::ChannelValue(std::move(arguments)));
  const platform::MethodResponse response = co_await answer;
  if (response.isNotImplemented()) throw std::runtime_error("no hay selector de archivos");
  if (response.isError()) {
    throw std::runtime_error(response.errorMessage().empty() ? response.errorCode()
                                                             : response.errorMessage());
  }
  if (response.result().isNull()) co_return std::nullopt;
  const auto* path = response.result().getIf<std::string>();
  if (!path) throw std::runtime_error("el selector de archivos no dio una ruta");
  co_return *path;
}

}  // namespace

ChannelBackupFileChooser::ChannelBackupFileChooser(MessengerSource messenger)
    : messenger_(std::move(messenger)) {}

platform::Task<std::optional<std::string>> ChannelBackupFileChooser::savePath(
    std::string suggestedName) {
  platform::ChannelMap arguments;
  arguments["suggestedName"] = std::move(suggestedName);
  arguments["acceptedTypeGroups"] = jsonTypeGroups();
  return ask(messenger_ ? messenger_() : nullptr, "getSavePath", std::move(arguments));
}

platform::Task<std::optional<std::string>> ChannelBackupFileChooser::openPath() {
  platform::ChannelMap arguments;
  arguments["acceptedTypeGroups"] = jsonTypeGroups();
  return ask(messenger_ ? messenger_() : nullptr, "openFile", std::move(arguments));
}

std::shared_ptr<BackupFileChooser> BackupFileChooser::platform() {
  return std::make_shared<ChannelBackupFileChooser>(
      []() -> std::shared_ptr<platform::BinaryMessenger> {
        auto* binding = platform::AppBinding::instance();
        return binding ? binding->messenger() : nullptr;
      });
}

}  // namespace tavrin
