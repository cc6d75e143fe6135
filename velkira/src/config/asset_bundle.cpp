#include "velkira/src/config/asset_bundle.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include <filesystem>

std::string defaultAssetBundleDirectory() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  std::string dir = error ? std::string(".") : exe.parent_path().string();
  return dir + "/data/app_assets";
}

std::string loadAssetText(const std::string& directory, const std::string& key) {
  std::string path = directory + "/" + key;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("No se pudo abrir el recurso " + key);
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("No se pudo leer el recurso " + key);
  return text.str();
}
