#include "src/features/diagnostics/data/session_files_io.h"

#include <glib.h>
#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "src/app_paths.h"

namespace tavrin {

namespace {

std::string validUtf8(const std::string& bytes) {
  if (g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return bytes;
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out = fixed ? fixed : "";
  g_free(fixed);
  return out;
}

std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::optional<std::string> readEngineLog() {
  return readEngineLog(sessionLogDir());
}

std::optional<std::string> readEngineLog(const std::string& directory) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(directory, ec)) return std::nullopt;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    std::error_code typeError;
    const std::string path = entry.path().string();
    if (entry.is_regular_file(typeError) && path.find("linphone") != std::string::npos) {
      files.push_back(path);
    }
  }
  if (files.empty()) return std::nullopt;
  std::sort(files.begin(), files.end(), std::greater<>());
  std::string out;
  for (const std::string& file : files) {
    out += "--- " + fs::path(file).filename().string() + "\n";
    out += validUtf8(contentOf(file));
  }
  return out;
}

std::string platformDescription() {
  struct utsname name {};
  if (uname(&name) != 0) return "linux";
  return std::string("linux ") + name.sysname + " " + name.release + " " + name.version;
}

}  // namespace tavrin
