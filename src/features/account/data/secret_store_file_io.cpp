/*
 * Moves a map of secrets to and from one JSON file on disk. Reading opens the path, narrows its
 * permissions, collects the bytes and hands them to decodeSecretMap; writing serializes through
 * secretMapJsonText and leaves the replacement to GLib. No state is kept between calls, and both
 * directions handle the whole map, so changing one entry means reading, editing and writing
 * everything.
 */
#include "src/features/account/data/secret_store_file_io.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <nlohmann/json.hpp>

#include "src/features/account/data/secret_store_error.h"

namespace tavrin {
namespace {

// Takes ownership of error: the message is copied before g_clear_error frees it, so the caller's
// pointer dangles afterwards and must not be used again.
std::string reasonOf(GError* error) {
  std::string reason = error && error->message ? error->message : "error desconocido";
  g_clear_error(&error);
  return reason;
}

}  // namespace

bool decodeSecretMap(const std::string& text, SecretMap& out) {
  // Without exceptions: a parse error's message quotes the text it failed on.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // Tested before out is cleared, so a failed parse leaves the caller's map as it was.
  if (json.is_discarded()) return false;
  out.clear();
  if (!json.is_object()) return true;
  for (const auto& [key, value] : json.items()) {
    out[key] = value.is_string() ? value.get<std::string>() : value.dump();
  }
  return true;
}

std::string secretMapJsonText(const SecretMap& entries) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : entries) json[key] = value;
  try {
    return json.dump();
  } catch (const nlohmann::json::exception&) {
    // The library's message names the offending byte: keep it out.
    throw SecretStoreError("Una contraseña guardada no es un texto UTF-8 válido");
  }
}

SecretMap readSecretFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    throw SecretStoreError(std::string("No se pudo leer el archivo de contraseñas: ") +
                           std::strerror(errno));
  }
  // Closes the descriptor on every way out, including the throws below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Works on the open descriptor. A mode of 0644 gives 044 under the 077 mask, so it is narrowed
  // to 0600; 0600 gives zero and is left alone.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
    // An older version left the file readable by others. Tightening it is not
    // a reason to stop reading it: the operator's passwords stay usable even
    // where the change is refused (a file owned by someone else).
    (void)::fchmod(fd, info.st_mode & 0700);
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SecretStoreError(std::string("No se pudo leer el archivo de contraseñas: ") +
                             std::strerror(errno));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  // A file of zero bytes arrives here with no text, which is not JSON, so it throws, whereas a
  // missing file gave the empty map above.
  SecretMap entries;
  if (!decodeSecretMap(text, entries)) {
    throw SecretStoreError("El archivo de contraseñas no es un JSON válido");
  }
  return entries;
}

void writeSecretFile(const std::string& path, const SecretMap& entries) {
  if (entries.empty()) {
    if (g_remove(path.c_str()) != 0 && errno != ENOENT) {
      throw SecretStoreError(std::string("No se pudo borrar el archivo de contraseñas: ") +
                             std::strerror(errno));
    }
    return;
  }
  // Serialized first: a text that cannot be encoded throws while the old file is still untouched.
  const std::string text = secretMapJsonText(entries);
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, so there is no directory to create.
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) {
      throw SecretStoreError("No se pudo crear la carpeta del archivo de contraseñas: " +
                             ec.message());
    }
  }
  GError* error = nullptr;
  const auto flags = static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT |
                                                        G_FILE_SET_CONTENTS_DURABLE);
  if (!g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()), flags,
                                0600, &error)) {
    throw SecretStoreError("No se pudo guardar el archivo de contraseñas: " + reasonOf(error));
  }
}

}  // namespace tavrin
