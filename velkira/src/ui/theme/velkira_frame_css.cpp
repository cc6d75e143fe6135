/*
 * Turns a built theme into GTK CSS text for the window's frame, splash page and overlays. The
 * render method appends rule after rule to one string; font sizes follow the scale, while
 * paddings, radii and minimum sizes stay fixed. Theme colours are written as @velkira_ references
 * that GTK resolves, so those names must be defined for the rules to work. The theme argument
 * itself is read just once, to tell whether the bar is dark. Where two matching rules have equal
 * specificity the later one wins, so their order matters.
 */
#include "velkira/src/ui/theme/velkira_frame_css.h"

#include <charconv>
#include <cmath>

#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_theme_css.h"

namespace {

// Keeps at most three decimals: 110 / 255.0 is 0.43137, which rounds to 431 thousandths and prints
// as "0.431". std::to_chars ignores the locale, so the separator stays a point; a decimal comma
// would split one CSS argument into two.
std::string num(double v) {
  v = std::round(v * 1000.0) / 1000.0;
  // Rounding a tiny negative value gives -0.0, which equals 0 but would print as "-0"; the
  // assignment drops the sign.
  if (v == 0) v = 0;
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string px(double v) {
  return num(v) + "px";
}

// A named colour at alpha a of 255 (the theme's colours are opaque).
std::string alpha(const char* name, int a) {
  // The caller passes the name without its prefix: alpha("on_surface", 20) yields
  // "alpha(@velkira_on_surface, 0.078)". Dividing by 255.0 avoids integer division, which would
  // turn values below 255 into 0.
  return "alpha(@velkira_" + std::string(name) + ", " + num(a / 255.0) + ")";
}

}  // namespace

std::string VelkiraFrameCss::render(const VelkiraMaterialTheme& theme, double fontScale) {
  // A zero, negative or NaN scale fails the comparison and falls back to 1, so text keeps its
  // normal size.
  const double f = fontScale > 0 ? fontScale : 1.0;
  // Returns a whole declaration with its semicolon, so more can follow it directly: at scale 1.25,
  // font(14) gives "font-size: 17.5px;".
  auto font = [f](double size) { return "font-size: " + px(size * f) + ";"; };
  // Judged from the bar's own colour, not the theme's brightness, because a light theme can still
  // have a dark bar.
  const bool barDark = VelkiraColors::isEstimatedDark(VelkiraColors::barBackgroundOf(theme));
  std::string css;
  // Appends to css by reference. The body is copied in unchecked, so its declarations must carry
  // their own semicolons.
  auto rule = [&css](const std::string& selector, const std::string& body) {
    css += selector + " { " + body + " }\n";
  };

  // Icon-only buttons: no frame, a round hover, the icon centred.
  rule("button.velkira-icon-button",
       "background-image: none; background-color: transparent; border: none; box-shadow: none; "
       "text-shadow: none; padding: 0; min-width: 40px; min-height: 40px; border-radius: 999px;");
  // The extra ancestor class makes this more specific than the general button rule, so it lifts
  // the 40px minimum and lets the button shrink there.
  rule(".velkira-adaptive-header-action button.velkira-icon-button",
       "min-width: 0; min-height: 0;");
  rule("button.velkira-icon-button:hover", "background-color: " + alpha("on_surface", 20) + ";");
  // A pressed button is normally hovered too, and both selectors weigh the same. This rule must
  // stay after the hover rule for its stronger tint, 0.122 against 0.078, to show.
  rule("button.velkira-icon-button:active", "background-color: " + alpha("on_surface", 31) + ";");

  // Header bar.
  rule(".velkira-header-bar", "min-height: 56px;");
  rule(".velkira-header-bar .velkira-header-name",
       font(16) + " font-weight: 700; letter-spacing: -0.2px;");
  rule(".velkira-header-divider",
       "min-height: 1px; background-color: " + alpha("outline_variant", 80) + ";");
  rule(".velkira-header-bar button.velkira-icon-button", "color: @velkira_header_foreground;");
  // A dark bar uses the header's action colour at 0.627, which is 160 of 255; a light bar uses
  // on_surface_variant at 140 of 255, or 0.549.
  rule(".velkira-header-bar button.velkira-quick-action .velkira-icon",
       "color: " +
           (barDark ? std::string("alpha(@velkira_header_action, 0.627)")
                    : alpha("on_surface_variant", 140)) +
           ";");
  // Weighs the same as the quick-action rule, so on a button with both classes this full-strength
  // colour wins by coming later.
  rule(".velkira-header-bar button.velkira-header-notification .velkira-icon",
       "color: @velkira_header_action;");
  rule("button.velkira-header-toggle",
       "background-image: none; background-color: @velkira_surface_container_high; "
       "color: @velkira_on_surface_variant; border: none; box-shadow: none; border-radius: 999px; "
       "padding: 0 2px; min-height: 32px; min-width: 32px;");
  // Changes the padding alone; the other properties still come from the base toggle rule.
  rule("button.velkira-header-toggle.with-badge", "padding: 0 4px;");
  rule("button.velkira-header-toggle .velkira-icon", "color: @velkira_on_surface_variant;");

  // Splash screen.
  rule(".velkira-splash-page", "background-color: @velkira_surface;");
  // The shadow has no offset, so with 24px blur and 4px spread it forms an even glow around the
  // frame.
  rule(".velkira-splash-logo-frame",
       "padding: 16px; border-radius: 24px; background-color: " + alpha("primary_container", 80) +
           "; box-shadow: 0 0 24px 4px " + alpha("primary", 20) + ";");
  rule(".velkira-splash-name",
       font(28) + " font-weight: 700; letter-spacing: -0.5px; color: @velkira_on_surface;");
  rule(".velkira-splash-tagline",
       font(14) + " font-weight: 500; color: @velkira_on_surface_variant;");
  rule(".velkira-splash-ring", "color: @velkira_primary;");
  rule(".velkira-splash-version",
       font(11) + " font-weight: 600; color: " + alpha("on_surface_variant", 150) + ";");
  rule(".velkira-splash-footer",
       font(10) + " letter-spacing: 0.2px; color: " + alpha("on_surface_variant", 120) + ";");

  // Navigation drawer.
  rule(".velkira-drawer", "background-color: @velkira_surface_container_low;");
  rule(".velkira-drawer.docked-edge",
       "border-right: 1px solid " + alpha("outline_variant", 60) + ";");
  rule(".velkira-drawer-shadow", "box-shadow: 0 8px 24px rgba(0,0,0,0.28);");
  // Two 28px radii exceed the 48px minimum height, so at that height they are scaled down to 24px
  // and the ends become semicircles. The negative outline offset draws the focus ring inside the
  // tile.
  rule("button.velkira-drawer-tile",
       "background-image: none; background-color: transparent; border: none; box-shadow: none; "
       "text-shadow: none; min-height: 48px; padding: 0 16px; border-radius: 28px; "
       "color: @velkira_on_surface_variant; outline-offset: -2px;");
  rule("button.velkira-drawer-tile:hover", "background-color: " + alpha("on_surface", 20) + ";");
  // Equal in weight to the hover rule and placed after it, so a selected tile keeps its selection
  // colour under the pointer.
  rule("button.velkira-drawer-tile:checked",
       "background-color: " + alpha("secondary_container", 160) +
           "; color: @velkira_on_secondary_container;");
  // Inheriting makes the icon follow the tile's text colour, including the change when the tile is
  // checked.
  rule("button.velkira-drawer-tile .velkira-icon", "color: inherit;");
  rule("button.velkira-drawer-tile .velkira-drawer-label",
       font(14) + " font-weight: 500; letter-spacing: 0.1px;");
  rule("button.velkira-drawer-tile:checked .velkira-drawer-label", "font-weight: 600;");
  // The transition makes a change of the scrim's background fade over 200ms instead of jumping.
  rule(".velkira-scrim", "background-color: rgba(0,0,0," + num(110 / 255.0) +
                             "); transition: background-color 200ms ease-out;");

  // Footer bar.
  rule(".velkira-footer-divider",
       "min-height: 1px; background-color: " + alpha("outline_variant", 60) + ";");
  rule("button.velkira-footer-item",
       "background-image: none; background-color: transparent; border: none; box-shadow: none; "
       "text-shadow: none; padding: 12px 0 16px 0; border-radius: 0; outline-offset: -4px;");
  // The 16px radius is half the 32px minimum height, which gives a pill at that size. It starts
  // transparent so that hover and selection only need to set a colour.
  rule("button.velkira-footer-item .velkira-footer-indicator",
       "min-width: 64px; min-height: 32px; border-radius: 16px; background-color: transparent;");
  rule("button.velkira-footer-item:hover .velkira-footer-indicator",
       "background-color: " + alpha("on_surface", 20) + ";");
  // Must follow the hover rule, which has the same specificity; otherwise hovering would replace
  // the selected item's indicator colour.
  rule("button.velkira-footer-item.selected .velkira-footer-indicator",
       "background-color: @velkira_footer_indicator;");
  rule("button.velkira-footer-item .velkira-icon", "color: @velkira_footer_muted;");
  rule("button.velkira-footer-item.selected .velkira-icon", "color: @velkira_footer_foreground;");
  rule("button.velkira-footer-item .velkira-footer-label",
       font(12) + " font-weight: 500; letter-spacing: 0.5px; color: @velkira_footer_muted;");
  rule("button.velkira-footer-item.selected .velkira-footer-label",
       "font-weight: 700; color: @velkira_footer_foreground;");
  rule(".velkira-footer-band", "background-color: @velkira_bar_background;");
  // A centred bar paints no background of its own, so what lies behind it shows through.
  rule(".velkira-footer-bar.centred", "background-color: transparent;");

  // Overflow sheet of the footer.
  rule(".velkira-more-title",
       font(14) + " font-weight: 700; letter-spacing: 0.5px; color: @velkira_primary;");
  rule("button.velkira-more-row",
       "background-image: none; background-color: transparent; border: none; box-shadow: none; "
       "text-shadow: none; border-radius: 0; padding: 0 24px 0 16px; min-height: 56px;");
  rule("button.velkira-more-row:hover", "background-color: " + alpha("on_surface", 20) + ";");
  // Kept after the hover rule of equal weight, so the current row holds its tint while hovered.
  rule("button.velkira-more-row.current",
       "background-color: " + alpha("primary_container", 50) + ";");
  rule("button.velkira-more-row .velkira-icon", "color: @velkira_on_surface_variant;");
  rule("button.velkira-more-row.current .velkira-icon", "color: @velkira_primary;");
  rule("button.velkira-more-row .velkira-more-label",
       font(16) + " font-weight: 400; color: @velkira_on_surface;");
  rule("button.velkira-more-row.current .velkira-more-label",
       "font-weight: 700; color: @velkira_primary;");

  // Side action bar and its handle.
  rule(".velkira-side-bar", "background-color: @velkira_surface_container_low;");
  rule(".velkira-side-bar.with-border",
       "border-left: 1px solid " + alpha("outline_variant", 60) + ";");
  rule(".velkira-side-panel",
       "background-color: @velkira_surface_container_low; box-shadow: 0 4px 20px rgba(0,0,0,0.3);");
  rule(".velkira-side-handle", "background-color: " + alpha("primary", 40) +
                                   "; border: 1px solid " + alpha("primary", 60) +
                                   "; box-shadow: 0 1px 4px rgba(0,0,0,0.2);");
  // Radii run clockwise from the top left, so a right-hand handle is rounded on its left corners
  // and flat on the right; the left-hand one mirrors it.
  rule(".velkira-side-handle.right", "border-radius: 14px 0 0 14px;");
  rule(".velkira-side-handle.left", "border-radius: 0 14px 14px 0;");
  rule(".velkira-side-handle-bar", "background-color: @velkira_primary; min-width: 3px;");
  rule(".velkira-side-handle .velkira-icon", "color: @velkira_primary;");

  // Badges: a pill with semicircular ends.
  rule("label.velkira-badge", "border-radius: 999px; font-weight: 700;");
  // Minimum sizes exclude padding: a small badge is at least 14 + 2 * 0.5 = 15px high, a medium
  // one 18 + 2 * 1.5 = 21px and a large one 22 + 2 * 2.5 = 27px.
  rule("label.velkira-badge.small",
       font(9) + " padding: 0.5px 4px; min-width: 14px; min-height: 14px;");
  rule("label.velkira-badge.medium",
       font(11) + " padding: 1.5px 6px; min-width: 18px; min-height: 18px;");
  rule("label.velkira-badge.large",
       font(12) + " padding: 2.5px 8px; min-width: 22px; min-height: 22px;");
  rule("label.velkira-badge.neutral",
       "background-color: @velkira_surface_container_highest; color: @velkira_on_surface_variant;");

  // Toasts: the info colours unless the kind says otherwise.
  rule(".velkira-toast",
       "background-color: @velkira_notification_background; color: "
       "@velkira_notification_foreground; border-radius: 8px; padding: 14px 16px; "
       "box-shadow: 0 3px 10px rgba(0,0,0,0.22);");
  rule(".velkira-toast .velkira-toast-message", font(14) + " font-weight: 500; color: inherit;");
  rule(".velkira-toast .velkira-icon", "color: @velkira_notification_foreground;");
  // The kind's extra class outweighs the general toast icon rule. Only the icon changes colour;
  // background and message keep the info colours.
  rule(".velkira-toast.success .velkira-icon", "color: @velkira_success_foreground;");
  rule(".velkira-toast.warning .velkira-icon", "color: @velkira_warning_foreground;");
  rule(".velkira-toast.error .velkira-icon", "color: @velkira_error_foreground;");

  // Modal layers.
  rule(".velkira-modal-barrier", "background-color: rgba(0,0,0,0.54);");
  rule(".velkira-dialog",
       "border-radius: 16px; padding: 24px; box-shadow: 0 6px 24px rgba(0,0,0,0.3);");
  rule(".velkira-dialog .velkira-dialog-title",
       font(24) + " font-weight: 700; color: @velkira_on_surface;");
  rule(".velkira-dialog .velkira-dialog-text", font(14) + " color: @velkira_on_surface_variant;");
  rule(".velkira-dialog .velkira-dialog-icon", "color: @velkira_secondary;");
  // Rounds the top corners only, leaving the lower edge square.
  rule(".velkira-bottom-sheet",
       "background-color: @velkira_surface; border-radius: 24px 24px 0 0;");
  rule(".velkira-grab-bar",
       "min-width: 36px; min-height: 4px; border-radius: 2px; "
       "background-color: " +
           alpha("outline_variant", 150) + ";");
  rule(".velkira-modal-sheet-icon",
       "background-color: @velkira_primary_container; border-radius: 4px; padding: 4px;");
  rule(".velkira-modal-sheet-icon .velkira-icon", "color: @velkira_on_primary_container;");
  rule(".velkira-modal-sheet-title", font(16) + " font-weight: 700; color: @velkira_on_surface;");
  rule(".velkira-modal-sheet-subtitle", font(12) + " color: @velkira_on_surface_variant;");
  rule("separator.velkira-divider", "min-height: 1px; background-color: @velkira_outline_variant;");

  // Cards.
  rule(".velkira-card", "background-color: @velkira_surface_container_low; border: 1px solid " +
                            alpha("outline_variant", 80) +
                            "; border-radius: 16px; transition: background-color 200ms;");
  return css;
}
