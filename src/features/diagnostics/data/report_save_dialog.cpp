#include "src/features/diagnostics/data/report_save_dialog.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/plugins/file_chooser_client.h"
#include "platform/view/app_binding.h"

namespace tavrin {

namespace {

platform::Task<std::optional<std::string>> askSavePath(std::string suggestedName) {
  auto* binding = platform::AppBinding::instance();
  return platform::chooseSavePath(
      binding ? binding->messenger() : nullptr, std::move(suggestedName),
      {"Texto", {"txt"}, {"text/plain"}},
      {"no hay diálogo para elegir el archivo", "el diálogo no devolvió una ruta"});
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
