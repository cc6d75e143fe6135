#include "src/features/diagnostics/data/report_save_dialog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
  // The report tells the lines, the PBX and what happened on them: readable
  // by its owner only, also when it replaces a file that others could read.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(std::strerror(errno));
  auto fail = [fd]() {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(std::strerror(error));
  };
  if (::fchmod(fd, 0600) != 0) fail();
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail();
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) throw std::runtime_error(std::strerror(errno));
}

}  // namespace tavrin
