#include "src/features/backup/data/backup_files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrin {
namespace {

// The system's own description, in the operator's language where it has one.
[[noreturn]] void failWithErrno(const std::string& what) {
  throw std::runtime_error(what + ": " + g_strerror(errno));
}

// A name beside the target that no other writer of this process or another one uses.
std::string siblingName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

void writeBackupFile(const std::string& path, const std::string& text, bool ownerOnly) {
  const std::string temp = siblingName(path);
  const mode_t mode = ownerOnly ? 0600 : 0666;  // the umask still applies to both
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) failWithErrno(path);
  const auto abandon = [&](const std::string& what) {
    const int saved = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    errno = saved;
    failWithErrno(what);
  };
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(path);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) abandon(path);
  if (::close(fd) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    failWithErrno(path);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    ::unlink(temp.c_str());
    errno = saved;
    failWithErrno(path);
  }
}

std::string readBackupFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) failWithErrno(path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) failWithErrno(path);
  std::string text = bytes.str();
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    throw std::runtime_error("el archivo no es texto UTF-8 válido");
  }
  return text;
}

platform::Task<bool> saveJsonFile(BackupFileChooser& chooser, std::string text,
                                  std::string suggestedName, bool ownerOnly) {
  auto asking = chooser.savePath(std::move(suggestedName));
  const std::optional<std::string> path = co_await asking;
  if (!path) co_return false;
  writeBackupFile(*path, text, ownerOnly);
  co_return true;
}

platform::Task<std::optional<std::string>> pickJsonFile(BackupFileChooser& chooser) {
  auto asking = chooser.openPath();
  const std::optional<std::string> path = co_await asking;
  if (!path) co_return std::nullopt;
  co_return readBackupFile(*path);
}

}  // namespace tavrin
