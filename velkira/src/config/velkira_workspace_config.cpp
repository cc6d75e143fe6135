#include "velkira/src/config/velkira_workspace_config.h"

using namespace velkira_config;

VelkiraWorkspaceConfig VelkiraWorkspaceConfig::fromJson(const VelkiraJson& json,
                                                        const VelkiraWorkspaceConfig& fallback) {
  VelkiraWorkspaceConfig w;
  w.allowPinning = readBool(json, {"allowPinning"}, fallback.allowPinning);
  w.resizeHandleWidth = readNumber(json, {"resizeHandleWidth"}, fallback.resizeHandleWidth);
  w.minPaneWidth = readNumber(json, {"minPaneWidth"}, fallback.minPaneWidth);
  w.defaultSplitRatio = readNumber(json, {"defaultSplitRatio"}, fallback.defaultSplitRatio);
  w.paneGap = readNumber(json, {"paneGap"}, fallback.paneGap);
  auto background =
      firstValue(json, {"backgroundColor", "workspaceBackground", "workspaceBackgroundColor"});
  w.backgroundColor = background ? std::optional<std::string>(textForm(*background.value))
                                 : fallback.backgroundColor;
  w.headerHeight =
      readOptionalNumber(json, {"headerHeight", "paneHeaderHeight"}, fallback.headerHeight);
  return w;
}

VelkiraJson VelkiraWorkspaceConfig::toJson() const {
  VelkiraJson j = VelkiraJson::object();
  j["allowPinning"] = allowPinning;
  j["resizeHandleWidth"] = resizeHandleWidth;
  j["minPaneWidth"] = minPaneWidth;
  j["defaultSplitRatio"] = defaultSplitRatio;
  j["paneGap"] = paneGap;
  if (backgroundColor) j["backgroundColor"] = *backgroundColor;
  if (headerHeight) j["headerHeight"] = *headerHeight;
  return j;
}
