#include "src/app_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/async/sql_worker.h"

namespace tavrin {
namespace fs = std::filesystem;
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string home() {
  // An empty HOME counts as unset too: it would put the directories at the root.
  std::string value = env("HOME");
  if (!value.empty()) return value;
  std::error_code ec;
  auto tmp = fs::temp_directory_path(ec);
  if (ec) return "/tmp";
  std::string s = tmp.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string underBase(const char* variable, const char* fallbackUnderHome) {
  std::string base = env(variable);
  if (base.empty()) base = home() + fallbackUnderHome;
  return base + "/tavrin_connect";
}

std::string executableDir() {
  std::error_code ec;
  auto exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

}  // namespace

std::string appDataDir() {
  return underBase("XDG_DATA_HOME", "/.local/share");
}

std::string sessionLogDir() {
  return underBase("XDG_STATE_HOME", "/.local/state");
}

void clearSessionLogs() {
  std::error_code ec;
  fs::remove_all(sessionLogDir(), ec);  // whatever is left stays; the run goes on
}

bool makeOwnerOnlyDirectory(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  // The folder itself, never through a link: a link in its place is left alone.
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  if ((info.st_mode & 07777) == 0700) return true;
  return ::chmod(dir.c_str(), 0700) == 0;
}

void restrictFileToOwner(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
    (void)::fchmod(fd, info.st_mode & 0700);
  }
  ::close(fd);
}

void makeOwnerOnlyFile(const std::string& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // Created just now: 0600 whatever the process's umask.
    ::close(fd);
    return;
  }
  restrictFileToOwner(file);
}

void useAppDataDirForDatabases(const DatabaseLayerLocation& layer,
                               const std::vector<std::string>& roots) {
  const std::string dataDir = appDataDir();
  try {
    makeOwnerOnlyDirectory(dataDir);
    std::vector<std::string> seen;
    for (const auto& root : roots) {
      if (root.empty()) continue;
      bool repeated = false;
      for (const auto& s : seen) repeated = repeated || s == root;
      if (repeated) continue;
      seen.push_back(root);

      const fs::path legacy = fs::path(root) / layer.defaultFolder;
      if (!fs::exists(legacy)) continue;
      // One level only; symbolic links are followed, folders are skipped.
      for (const auto& entry : fs::directory_iterator(legacy)) {
        if (!entry.is_regular_file()) continue;
        const fs::path target = fs::path(dataDir) / entry.path().filename();
        // Nothing is ever overwritten, not even a dangling link.
        if (fs::symlink_status(target).type() != fs::file_type::not_found) continue;
        fs::copy_file(entry.path(), target);
      }
    }
  } catch (...) {
    // The first error ends the copying; files copied so far stay.
  }
  if (layer.setDatabasesPath) layer.setDatabasesPath(dataDir);
}

void useAppDataDirForDatabases() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  // The database layer: the SQL worker's own default folder and path. The data
  // layer's factory (getVelkiraDatabaseFactory) forwards to the same worker.
  DatabaseLayerLocation layer{
      platform::SqlWorker::kDefaultDatabasesFolder,
      [](const std::string& dir) { platform::SqlWorker::instance().setDatabasesPath(dir); }};
  useAppDataDirForDatabases(layer, {ec ? std::string() : cwd.string(), executableDir()});
}

}  // namespace tavrin
