/*
 * Writes the workspace rules as CSS text, one rule per line. Colours are mostly references to the
 * theme's named colours, so the text works only where those names are defined. Of the theme
 * itself, only the presence of a pane header background is read here. Font sizes follow fontScale,
 * while radii, borders and padding stay fixed.
 */
#include "velkira/src/ui/theme/velkira_workspace_css.h"

#include <charconv>
#include <cmath>

#include "velkira/src/ui/theme/velkira_colors.h"

namespace {

// Rounds to three decimals and writes the shortest form, with a point in every locale, as CSS
// requires: 14 * 1.1 gives 15.4 and 115 / 255 gives 0.451.
std::string workspaceNum(double v) {
  v = std::round(v * 1000.0) / 1000.0;
  // Turns a negative zero into plain 0, which would otherwise print as "-0".
  if (v == 0) v = 0;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// A named colour at alpha a of 255.
std::string alpha(const char* name, int a) {
  // The name comes without its prefix: ("primary", 115) gives "alpha(@velkira_primary, 0.451)".
  // Dividing by 255.0 avoids integer division, which would give 0 for any a below 255.
  return "alpha(@velkira_" + std::string(name) + ", " + workspaceNum(a / 255.0) + ")";
}

}  // namespace

std::string VelkiraWorkspaceCss::render(const VelkiraMaterialTheme& theme, double fontScale) {
  // Zero, negative and NaN scales all fail this test and count as 1.
  const double f = fontScale > 0 ? fontScale : 1.0;
  std::string css;
  auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " { " + body + " }\n";
  };
  const std::string header = VelkiraColors::paneHeaderBackgroundOf(theme)
                                 ? "@velkira_pane_header_background"
                                 : "@velkira_surface";

  rule(".velkira-workspace", "background-color: @velkira_workspace_background;");
  // The transparent border already takes its 1px, so adding or removing "outlined" changes only a
  // colour and does not shift the content.
  rule(".velkira-workspace-pane",
       "background-color: @velkira_surface; border-radius: 8px; border: 1px solid transparent;");
  rule(".velkira-workspace-pane.outlined", "border-color: " + alpha("outline_variant", 60) + ";");
  // Needs both classes; "active" alone draws no outline.
  rule(".velkira-workspace-pane.outlined.active", "border-color: " + alpha("primary", 115) + ";");
  rule(".velkira-workspace-pane .velkira-pane-header", "border-radius: 8px 8px 0 0;");
  rule(".velkira-pane-header", "padding-right: 4px; background-color: " + header +
                                   "; border-bottom: 1px solid " + alpha("outline_variant", 60) +
                                   ";");
  rule(".velkira-pane-title", "color: @velkira_on_surface; font-size: " + workspaceNum(14 * f) + "px;");
  rule(".velkira-pane-subtitle", "color: @velkira_on_surface_variant;");
  rule(".velkira-pane-icon", "color: @velkira_on_surface_variant;");
  rule(".velkira-pane-header button.velkira-icon-button", "min-width: 0; min-height: 0;");
  rule(".velkira-pane-header button.velkira-icon-button .velkira-icon",
       "color: @velkira_on_surface_variant;");
  // Has one class more than the icon rule above, so the pinned colour wins.
  rule(".velkira-pane-header button.velkira-pane-pin.pinned .velkira-icon",
       "color: @velkira_primary;");
  rule(".velkira-stack-screen, .velkira-stack-body", "background-color: @velkira_surface;");
  // Inside a pane the screen is transparent, which lets the pane's own surface and rounded corners
  // show.
  rule(".velkira-workspace-pane .velkira-stack-screen",
       "background-color: transparent; border-radius: 8px;");
  rule(".velkira-workspace-pane .velkira-stack-body", "border-radius: 0 0 8px 8px;");

  rule(".velkira-resize-handle", "color: " + alpha("outline_variant", 120) + ";");
  rule(".velkira-resize-handle.active", "color: @velkira_primary;");

  rule(".velkira-side-sheet-barrier", "background-color: rgba(0,0,0," + workspaceNum(80 / 255.0) + ");");
  rule(".velkira-side-sheet-barrier.full-width", "background-color: transparent;");
  rule(".velkira-side-sheet",
       "background-color: @velkira_surface; border-radius: 16px 0 0 16px; "
       "box-shadow: 0 0 16px rgba(0,0,0,0.54);");
  rule(".velkira-side-sheet .velkira-pane-header", "border-radius: 16px 0 0 0;");
  rule(".velkira-side-sheet .velkira-stack-screen", "border-radius: 0 0 0 16px;");
  // At full width the sheet has no free edge, so corners and shadow go. The extra class makes
  // these selectors outrank the rounded ones above.
  rule(
      ".velkira-side-sheet.full-width, .velkira-side-sheet.full-width .velkira-pane-header, "
      ".velkira-side-sheet.full-width .velkira-stack-screen",
      "border-radius: 0; box-shadow: none;");

  rule(".velkira-workspace-empty", "background-color: @velkira_surface_container_lowest;");
  rule(".velkira-workspace-empty-circle",
       "background-color: " + alpha("surface_container_high", 140) + "; border: 1.5px solid " +
           alpha("outline_variant", 80) + "; border-radius: 999px;");
  rule(".velkira-workspace-empty-circle .velkira-icon",
       "color: " + alpha("on_surface_variant", 160) + ";");
  rule(".velkira-workspace-empty-text", "font-weight: 500; font-size: " + workspaceNum(14 * f) +
                                            "px; color: " + alpha("on_surface_variant", 180) + ";");
  return css;
}
