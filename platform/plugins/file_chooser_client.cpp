/*
 * Asks the file-chooser channel for a path and turns its answer into an optional string or a
 * std::runtime_error. Both public functions only build the argument map and choose the method
 * name; ask() sends the call, waits and interprets the response.
 */
#include "platform/plugins/file_chooser_client.h"

#include <stdexcept>
#include <utility>

#include "platform/channel/method_channel.h"

namespace platform {
namespace {

// The channel expects a list of groups, so the single filter becomes a list of one: label "Audio"
// with "wav" gives [{label: "Audio", extensions: ["wav"], mimeTypes: []}].
ChannelList typeGroups(const FileTypeGroup& types) {
  ChannelList extensions, mimeTypes;
  for (const auto& e : types.extensions) extensions.emplace_back(e);
  for (const auto& m : types.mimeTypes) mimeTypes.emplace_back(m);
  ChannelMap group{{"label", types.label},
                   {"extensions", std::move(extensions)},
                   {"mimeTypes", std::move(mimeTypes)}};
  return ChannelList{ChannelValue(std::move(group))};
}

// The parameters are taken by value because the coroutine still needs them after it resumes, when
// the caller's own objects may no longer exist.
Task<std::optional<std::string>> ask(std::shared_ptr<BinaryMessenger> messenger, std::string method,
                                     ChannelMap arguments, FileChooserTexts texts) {
  if (!messenger) throw std::runtime_error(texts.unavailable);
  MethodChannel channel(messenger, kFileChooserChannel);
  auto answer = channel.invokeMethod(method, ChannelValue(std::move(arguments)));
  const MethodResponse response = co_await answer;
  if (response.isNotImplemented()) throw std::runtime_error(texts.unavailable);
  if (response.isError()) {
    // The message is preferred; the code is used only so that the error text is not blank when
    // there is no message.
    throw std::runtime_error(response.errorMessage().empty() ? response.errorCode()
                                                             : response.errorMessage());
  }
  // Null means the operator cancelled. It is tested before the string check, which would report it
  // as notAPath.
  if (response.result().isNull()) co_return std::nullopt;
  const auto* path = response.result().getIf<std::string>();
  if (!path) throw std::runtime_error(texts.notAPath);
  co_return *path;
}

}  // namespace

Task<std::optional<std::string>> chooseOpenPath(std::shared_ptr<BinaryMessenger> messenger,
                                                FileTypeGroup types, FileChooserTexts texts) {
  ChannelMap arguments{{"acceptedTypeGroups", typeGroups(types)}};
  return ask(std::move(messenger), "openFile", std::move(arguments), std::move(texts));
}

Task<std::optional<std::string>> chooseSavePath(std::shared_ptr<BinaryMessenger> messenger,
                                                std::string suggestedName, FileTypeGroup types,
                                                FileChooserTexts texts) {
  ChannelMap arguments{{"suggestedName", std::move(suggestedName)},
                       {"acceptedTypeGroups", typeGroups(types)}};
  return ask(std::move(messenger), "getSavePath", std::move(arguments), std::move(texts));
}

}  // namespace platform
