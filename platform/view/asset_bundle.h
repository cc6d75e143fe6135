#pragma once
// Read-only access to the application's assets by key ("assets/config/x.json"),
// relative to the bundle's asset folder. Keys are code constants; a key that
// is absolute or climbs out with ".." is refused all the same.
#include <map>
#include <stdexcept>
#include <string>

namespace platform {

class AssetNotFound : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AssetBundle {
 public:
  explicit AssetBundle(std::string rootPath);

  const std::string& rootPath() const { return rootPath_; }
  // Points the bundle elsewhere and forgets what it has cached.
  void setRootPath(std::string rootPath);

  // The file behind a key. Throws std::invalid_argument for a key that leaves the folder.
  std::string pathOf(const std::string& key) const;
  bool exists(const std::string& key) const;

  // The asset's text; read once and cached when cache is true. Throws
  // AssetNotFound when it cannot be read.
  std::string loadString(const std::string& key, bool cache = true);

 private:
  std::string rootPath_;
  std::map<std::string, std::string> cache_;
};

// The application's bundle: beside the running executable until the binding
// points it at the view's asset folder. UI thread only.
AssetBundle& rootBundle();

}  // namespace platform
