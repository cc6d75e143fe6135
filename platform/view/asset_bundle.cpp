#include "platform/view/asset_bundle.h"

#include <glib.h>

#include "platform/view/project.h"

namespace platform {

AssetBundle::AssetBundle(std::string rootPath) : rootPath_(std::move(rootPath)) {}

void AssetBundle::setRootPath(std::string rootPath) {
  rootPath_ = std::move(rootPath);
  cache_.clear();
}

std::string AssetBundle::pathOf(const std::string& key) const {
  if (key.empty() || key.front() == '/')
    throw std::invalid_argument("Clave de recurso no válida: " + key);
  std::size_t start = 0;
  while (start <= key.size()) {
    const std::size_t end = key.find('/', start);
    const std::string part =
        key.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") throw std::invalid_argument("Clave de recurso no válida: " + key);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rootPath_ + "/" + key;
}

bool AssetBundle::exists(const std::string& key) const {
  return g_file_test(pathOf(key).c_str(), G_FILE_TEST_IS_REGULAR);
}

std::string AssetBundle::loadString(const std::string& key, bool cache) {
  if (cache) {
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
  }
  const std::string path = pathOf(key);
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    std::string message = "No se encontró el recurso " + key + ": " + (error ? error->message : "");
    g_clear_error(&error);
    throw AssetNotFound(message);
  }
  std::string text(contents, length);
  g_free(contents);
  if (cache) cache_[key] = text;
  return text;
}

AssetBundle& rootBundle() {
  static AssetBundle bundle(Project::create()->assetsPath());
  return bundle;
}

}  // namespace platform
