#include "velkira/src/ui/shell/velkira_shell_window.h"

#include "velkira/src/ui/layout/velkira_screen_context_x.h"

using X = VelkiraScreenContextX;

VelkiraShellWindow VelkiraShellWindow::classify(const VelkiraScreenMetrics& metrics) {
  VelkiraShellWindow w;
  w.width = metrics.width;
  w.height = metrics.height;
  w.isPhone = X::isPhone(metrics);
  w.isTablet = X::isTablet(metrics);
  w.isTabletPortrait = X::isTabletPortrait(metrics);
  w.isDesktop = X::isDesktop(metrics);
  w.isLargeDesktopLandscape = X::isLargeDesktopLandscape(metrics);
  w.isCompact = X::isCompact(metrics);
  w.diagonalInches = X::screenInfo(metrics)->diagonalInches();
  w.applyTokens(X::deviceConfig(metrics));
  return w;
}

void VelkiraShellWindow::applyTokens(const VelkiraDeviceProfileConfig& tokens) {
  preferDockedSideBar = tokens.preferDockedSideBar;
  sideBarWidth = tokens.sideBarWidth;
  sideBarPosition = tokens.sideBarPosition;
  sideBarAlignment = tokens.sideBarAlignment;
  maxVisibleHeaderIcons = tokens.maxVisibleHeaderIcons;
  maxVisibleFooterItems = tokens.maxVisibleFooterItems;
  centerFooterItems = tokens.centerFooterItems;
  footerHeight = tokens.footerHeight;
  fontScale = tokens.fontScale;
}
