#pragma once
// The workspace section, "ui.workspace".
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"

struct VelkiraWorkspaceConfig {
  bool allowPinning = true;
  double resizeHandleWidth = 4;
  double minPaneWidth = 280;
  double defaultSplitRatio = 0.5;
  double paneGap = 0;
  // Any JSON value, kept as its text (a number becomes its decimal text).
  std::optional<std::string> backgroundColor;
  std::optional<double> headerHeight;

  static VelkiraWorkspaceConfig fromJson(const VelkiraJson& json,
                                         const VelkiraWorkspaceConfig& fallback);
  VelkiraJson toJson() const;
};
