#pragma once
// The licences of what the application ships (fonts and the like), gathered
// lazily: collectors run only when licences are asked for.
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct LicenseEntry {
  std::vector<std::string> packages;
  std::string text;
};

using LicenseCollector = std::function<std::vector<LicenseEntry>()>;

class LicenseRegistry {
 public:
  static void addLicense(LicenseCollector collector);
  // Every collector's entries, in the order the collectors were added. An
  // error of a collector reaches the caller.
  static std::vector<LicenseEntry> licenses();
  static std::size_t collectorCount();
  static void reset();  // tests
};

}  // namespace platform
