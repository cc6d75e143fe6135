#pragma once
// The ui section, "ui": the theme and the eight layout sections.
#include "velkira/src/config/config_json.h"
#include "velkira/src/config/velkira_footer_config.h"
#include "velkira/src/config/velkira_header_config.h"
#include "velkira/src/config/velkira_notifications_config.h"
#include "velkira/src/config/velkira_profile_config.h"
#include "velkira/src/config/velkira_side_action_bar_config.h"
#include "velkira/src/config/velkira_side_sheet_config.h"
#include "velkira/src/config/velkira_splash_screen_config.h"
#include "velkira/src/config/velkira_theme_config.h"
#include "velkira/src/config/velkira_workspace_config.h"

struct VelkiraUiConfig {
  VelkiraThemeConfig theme;
  VelkiraHeaderConfig headerBar;
  VelkiraFooterConfig footerBar;
  VelkiraSideActionBarConfig sideActionBar;
  VelkiraWorkspaceConfig workspace;
  VelkiraSideSheetConfig sideSheet;
  VelkiraSplashScreenConfig splashScreen;
  VelkiraProfileConfig profileScreen;
  VelkiraNotificationsConfig notifications;

  static VelkiraUiConfig fromJson(const VelkiraJson& json, const VelkiraUiConfig& fallback);
  VelkiraJson toJson() const;
};
