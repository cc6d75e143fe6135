#pragma once
// A throw-away home for one test: a fresh temporary directory with HOME,
// XDG_DATA_HOME and XDG_STATE_HOME pointing into it, restored afterwards, so no
// test ever reaches the real home directory.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testing_support {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    save("HOME", root_ / "home");
    save("XDG_DATA_HOME", root_ / "data");
    save("XDG_STATE_HOME", root_ / "state");
    std::filesystem::create_directories(root_ / "home");
  }
  ~TempHome() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // A folder inside the temporary root, created on request.
  std::filesystem::path dir(const std::string& name) const {
    auto p = root_ / name;
    std::filesystem::create_directories(p);
    return p;
  }

 private:
  void save(const char* name, const std::filesystem::path& value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testing_support
