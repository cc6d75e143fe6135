#include "platform/view/license_registry.h"

namespace platform {
namespace {

std::vector<LicenseCollector>& collectors() {
  static std::vector<LicenseCollector> list;
  return list;
}

}  // namespace

void LicenseRegistry::addLicense(LicenseCollector collector) {
  if (collector) collectors().push_back(std::move(collector));
}

std::vector<LicenseEntry> LicenseRegistry::licenses() {
  std::vector<LicenseEntry> all;
  const auto list = collectors();  // a collector may add another
  for (const auto& collect : list) {
    for (auto& entry : collect()) all.push_back(std::move(entry));
  }
  return all;
}

std::size_t LicenseRegistry::collectorCount() {
  return collectors().size();
}

void LicenseRegistry::reset() {
  collectors().clear();
}

}  // namespace platform
