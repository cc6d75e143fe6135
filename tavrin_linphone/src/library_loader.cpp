#include "tavrin_linphone/src/library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "tavrin_sip/src/sip_exception.h"

namespace tavrin {

namespace {

LibraryHandle openFromLibraryDir(const char* fileName, std::string& error) {
  // The name always carries a directory part, so dlopen takes it as a path and
  // never searches LD_LIBRARY_PATH, the cache or the default directories.
  const std::string path = linphoneLibraryDir() + "/" + fileName;
  dlerror();
  LibraryHandle handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = dlerror();
    error = text ? text : path + ": no se pudo abrir";
  }
  return handle;
}

}  // namespace

std::string exeDir() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return ".";
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return parentDirectory(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string linphoneLibraryDir() {
  const char* value = std::getenv(kLinphoneEnvVar);
  if (value && *value) return value;
  const std::string dir = exeDir();
  return dir == "/" ? "/lib" : dir + "/lib";
}

std::string linphoneResourcesDir() {
  const std::string parent = parentDirectory(linphoneLibraryDir());
  return parent.ends_with('/') ? parent + "share" : parent + "/share";
}

std::string parentDirectory(std::string_view path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  path = path.substr(0, end);
  if (path == "/") return "/";
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  std::size_t parentEnd = slash;
  while (parentEnd > 0 && path[parentEnd - 1] == '/') --parentEnd;
  if (parentEnd == 0) return "/";
  return std::string(path.substr(0, parentEnd));
}

LibraryHandle loadLinphone() {
  std::string error;
  LibraryHandle handle = openFromLibraryDir(kLinphoneFileName, error);
  if (!handle) throw SipException("No se pudo cargar liblinphone: " + error);
  return handle;
}

LibraryHandle loadBctoolbox() {
  std::string error;
  return openFromLibraryDir(kBctoolboxFileName, error);
}

}  // namespace tavrin
