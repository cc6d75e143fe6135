#include "src/features/backup/data/backup_files.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "platform/async/background.h"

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

namespace {

[[noreturn]] void failTooLarge(std::optional<std::size_t> size, std::size_t maxBytes) {
  throw std::runtime_error(tooLargeForBackup(size, maxBytes));
}

}  // namespace

std::string megabytesText(std::size_t bytes) {
  const std::size_t tenths = (bytes / 1024 * 10 + 512) / 1024;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
  return text + " MB";
}

std::string tooLargeForBackup(std::optional<std::size_t> bytes, std::size_t maxBytes) {
  std::string told = "es demasiado grande para ser una copia de la configuración (";
  // A size that reads as the limit itself says nothing.
  if (bytes && megabytesText(*bytes) != megabytesText(maxBytes)) {
    told += "tiene " + megabytesText(*bytes) + "; ";
  }
  return told + "el máximo es " + megabytesText(maxBytes) + ")";
}

std::string readBackupFile(const std::string& path, std::size_t maxBytes) {
  // Closed however this ends; a failure's message is made (errno read) before.
  struct OpenFile {
    int fd;
    ~OpenFile() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) failWithErrno(path);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) failWithErrno(path);
  const bool regular = S_ISREG(info.st_mode);
  // Its size first: a file too large is refused before a byte of it is read.
  if (regular && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    failTooLarge(static_cast<std::size_t>(info.st_size), maxBytes);
  }
  std::string text;
  if (regular) text.reserve(static_cast<std::size_t>(info.st_size));
  // One byte more than allowed tells a file that grew, or one without a size.
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      failWithErrno(path);
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (text.size() > maxBytes) failTooLarge(std::nullopt, maxBytes);
  }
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
  auto reading = platform::runInBackground<std::string>(
      [file = *path] { return readBackupFile(file); });
  std::string text = co_await reading;
  co_return std::move(text);
}

}  // namespace tavrin
