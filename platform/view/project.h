#pragma once
// Where the view finds what it runs: the application library and the asset
// folder, laid out beside the executable as the bundle installs them
//   <dir>/lib/libtavrin_app.so
//   <dir>/data/app_assets/assets/...
// and the entry arguments it hands to the application.
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The asset folder under data/ (the asset keys "assets/..." are relative to it).
inline constexpr const char kAssetFolderName[] = "app_assets";
inline constexpr const char kAppLibraryName[] = "libtavrin_app.so";

class Project {
 public:
  // The default layout beside the running executable.
  static std::shared_ptr<Project> create();

  // The directory of the running executable (resolved), or "" when unknown.
  static std::string executableDir();

  const std::vector<std::string>& entryArguments() const { return entryArguments_; }
  void setEntryArguments(std::vector<std::string> arguments) {
    entryArguments_ = std::move(arguments);
  }

  const std::string& appLibraryPath() const { return appLibraryPath_; }
  void setAppLibraryPath(std::string path) { appLibraryPath_ = std::move(path); }

  // The folder that holds "assets/..." (data/app_assets).
  const std::string& assetsPath() const { return assetsPath_; }
  void setAssetsPath(std::string path) { assetsPath_ = std::move(path); }

 private:
  Project() = default;
  std::vector<std::string> entryArguments_;
  std::string appLibraryPath_;
  std::string assetsPath_;
};

}  // namespace platform
