#include "src/features/diagnostics/data/report_save_dialog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/channel/method_channel.h"
#include "platform/view/app_binding.h"

namespace tavrin {

namespace {

platform::Task<std::optional<std::string>> askSavePath(std::string suggestedName) {
  auto* binding = platform::AppBinding::instance();
  std::shared_ptr<platform::BinaryMessenger> messenger = binding ? binding->messenger() : nullptr;
  if (!messenger) throw std::runtime_error("no hay diálogo para elegir el archivo");
  platform::MethodChannel channel(messenger, "tavrin/file_chooser");
  platform::ChannelMap group{{"label", "Texto"},
                             {"extensions", platform::ChannelList{"txt"}},
                             {"mimeTypes", platform::ChannelList{"text/plain"}}};
  platform::ChannelMap arguments{{"suggestedName", std::move(suggestedName)},
                                 {"acceptedTypeGroups", platform::ChannelList{group}}};
  const platform::MethodResponse response =
      co_await channel.invokeMethod("getSavePath", platform::ChannelValue(std::move(arguments)));
  if (response.isNotImplemented()) {
    throw std::runtime_error("no hay diálogo para elegir el archivo");
  }
  if (response.isError()) {
    throw std::runtime_error(response.errorMessage().empty() ? response.errorCode()
                                                             : response.errorMessage());
  }
  if (response.result().isNull()) co_return std::nullopt;
  const auto* path = response.result().getIf<std::string>();
  if (!path) throw std::runtime_error("el diálogo no devolvió una ruta");
  co_return *path;
}

}  // namespace

ReportSaveDialog platformReportSaveDialog() {
  return askSavePath;
}

void writeReportFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(std::strerror(errno));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) throw std::runtime_error(std::strerror(errno));
}

}  // namespace tavrin
