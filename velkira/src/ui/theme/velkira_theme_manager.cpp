/*
 * Keeps one function-local list, created at first use; each registration replaces it whole, so
 * references to earlier elements must not be kept.
 */
#include "velkira/src/ui/theme/velkira_theme_manager.h"

#include <utility>

namespace {

std::vector<VelkiraThemeData>& registry() {
  static std::vector<VelkiraThemeData> themes;
  return themes;
}

}  // namespace

void VelkiraThemeManager::registerConfiguredThemes(std::vector<VelkiraThemeData> themes) {
  registry() = std::move(themes);
}

const std::vector<VelkiraThemeData>& VelkiraThemeManager::themes() {
  return registry();
}
