/*
 * Keeps the footer bar's settings, with optional fields for those that may have no value.
 */
#pragma once
// The footer bar section, "ui.footerBar".
#include <cstdint>
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraFooterConfig {
  double defaultHeight = 80;
  bool centerItems = false;
  // Unset is distinct from 0, and toJson leaves it out.
  std::optional<int64_t> maxVisibleItems;
  std::optional<double> dividerThickness;
  std::optional<std::string> dividerColor;
  std::optional<std::string> foregroundColor;

  static VelkiraFooterConfig fromJson(const VelkiraJson& json, const VelkiraFooterConfig& fallback);
  VelkiraJson toJson() const;
};
