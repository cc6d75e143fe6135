/*
 * Writes a finished theme out as GTK CSS text. Small helpers format numbers, colours and
 * declarations, Sheet collects the rules, and render fills it from top to bottom, then appends the
 * frame and workspace sheets. Most colours are written into the rules as literal values, beside
 * the named colours defined first. The order of the rules carries meaning: where two selectors
 * weigh the same, the later one wins, so states such as disabled have to follow the kinds they
 * override.
 */
#include "velkira/src/ui/theme/velkira_theme_css.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "velkira/src/ui/theme/velkira_colors.h"
#include "velkira/src/ui/theme/velkira_fonts.h"
#include "velkira/src/ui/theme/velkira_frame_css.h"
#include "velkira/src/ui/theme/velkira_workspace_css.h"

namespace {

// A number as CSS writes it, with a "." whatever the process's locale.
std::string num(double v) {
  // Four decimals are enough for pixels and alphas and keep rounding noise out of the sheet: 128 /
  // 255 = 0.50196... becomes 0.502.
  v = std::round(v * 10000.0) / 10000.0;
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  // to_chars ignores the locale, where printf could write "0,5" and break the declaration. It adds
  // no terminating zero, so the string is built from the returned end.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string px(double v) {
  return num(v) + "px";
}

// Puts an underscore before each ASCII capital and lowers it: "onPrimaryContainer" becomes
// "on_primary_container". A leading capital would give a leading underscore.
std::string snake(const char* camel) {
  std::string out;
  for (const char* p = camel; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') {
      out += '_';
      out += static_cast<char>(*p - 'A' + 'a');
    } else {
      out += *p;
    }
  }
  return out;
}

// CSS reads the four radii clockwise from the top left, so bottom right comes before bottom left.
// The result already ends in a semicolon but has no indent or line break; callers add those.
std::string radius(const VelkiraCornerShape& s) {
  return "border-radius: " + px(s.topLeft) + " " + px(s.topRight) + " " + px(s.bottomRight) + " " +
         px(s.bottomLeft) + ";";
}

// Escapes quotes and backslashes, so a family name that holds one cannot end the CSS string early.
std::string quoted(const std::string& family) {
  std::string out = "\"";
  for (char c : family) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class Sheet {
 public:
  // A zero, negative or NaN scale fails the comparison and counts as 1, so text never collapses to
  // nothing.
  explicit Sheet(double fontScale) : scale_(fontScale > 0 ? fontScale : 1.0) {}

  // The name must already be in snake form, as the prefix is simply put in front of it.
  void define(const std::string& name, VelkiraColor c) {
    text_ += "@define-color velkira_" + name + " " + VelkiraThemeCss::color(c) + ";\n";
  }

  // The body has to end in a line break, as the closing brace is added straight after it.
  void rule(const std::string& selector, const std::string& body) {
    text_ += selector + " {\n" + body + "}\n";
  }

  // Writes only the fields that are set, so the others come from the surrounding widget or from a
  // weaker rule. An empty style gives an empty string.
  std::string font(const VelkiraTextStyle& s) const {
    std::string out;
    if (s.fontFamily) out += "  font-family: " + quoted(*s.fontFamily) + ";\n";
    // Only the size follows the scale: 14 at scale 1.25 gives 17.5px, while letter spacing stays
    // in plain pixels.
    if (s.fontSize) out += "  font-size: " + px(*s.fontSize * scale_) + ";\n";
    if (s.fontWeight) out += "  font-weight: " + std::to_string(*s.fontWeight) + ";\n";
    if (s.letterSpacing) out += "  letter-spacing: " + px(*s.letterSpacing) + ";\n";
    if (s.color) out += "  color: " + VelkiraThemeCss::color(*s.color) + ";\n";
    return out;
  }

  // Callable only on an expiring Sheet, since it moves the text out instead of copying it.
  std::string text() && { return std::move(text_); }

 private:
  double scale_;
  std::string text_;
};

std::string line(const std::string& property, const std::string& value) {
  return "  " + property + ": " + value + ";\n";
}

std::string colorLine(const std::string& property, VelkiraColor c) {
  return line(property, VelkiraThemeCss::color(c));
}

// A button kind: its shape and spacing, and its colours over the defaults.
std::string button(const VelkiraMaterialTheme::Button& b, VelkiraColor background,
                   VelkiraColor foreground, std::optional<VelkiraColor> border,
                   double borderWidth) {
  // The flat look is set first because a background image is painted over the background colour
  // and would hide the theme's fill.
  std::string out = "  background-image: none;\n  box-shadow: none;\n  text-shadow: none;\n";
  out += colorLine("background-color", b.backgroundColor.value_or(background));
  out += colorLine("color", b.foregroundColor.value_or(foreground));
  // The theme's own border colour comes first, then the kind's default. With neither, the border
  // is switched off below and the width goes unused.
  std::optional<VelkiraColor> edge = b.borderColor ? b.borderColor : border;
  if (edge) {
    out += line("border", px(b.borderWidth.value_or(borderWidth)) + " solid " +
                              VelkiraThemeCss::color(*edge));
  } else {
    out += line("border", "none");
  }
  out += "  " + radius(b.shape) + "\n";
  // CSS takes the vertical padding first: the text button's 8 and 12 give "8px 12px".
  out += line("padding", px(b.paddingVertical) + " " + px(b.paddingHorizontal));
  return out;
}

}  // namespace

std::string VelkiraThemeCss::color(VelkiraColor c) {
  char buf[48];
  // Opaque colours take the short form: red 255, green 128, blue 0 gives "#ff8000".
  if (c.alpha() == 255) {
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    return buf;
  }
  // CSS wants alpha from 0 to 1, so 200 becomes 200 / 255, written 0.7843. num keeps the decimal
  // point free of the locale.
  return "rgba(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
         std::to_string(c.blue()) + "," + num(c.alpha() / 255.0) + ")";
}

// Goes through the snake form and then swaps the underscores: "bodyMedium" gives
// "velkira-text-body-medium". render names its rules through this too, so a widget that asks here
// for its class matches them.
std::string VelkiraThemeCss::textStyleClass(const char* styleName) {
  std::string s = snake(styleName);
  for (char& c : s) {
    if (c == '_') c = '-';
  }
  return "velkira-text-" + s;
}

// Builds the whole sheet as one string and changes nothing in the theme. Optional parts (pane
// header, icon weight, chip, switch, menu and drop-down text) write rules only when the theme has
// them.
std::string VelkiraThemeCss::render(const VelkiraMaterialTheme& t, double fontScale) {
  const VelkiraColorScheme& s = t.colorScheme;
  const VelkiraNotificationColors n = VelkiraColors::notificationOf(t);
  const VelkiraColor bar = VelkiraColors::barBackgroundOf(t);
  Sheet css(fontScale);

  // Named colours.
  const std::pair<const char*, VelkiraColor> roles[] = {
      {"primary", s.primary},
      {"onPrimary", s.onPrimary},
      {"primaryContainer", s.primaryContainer},
      {"onPrimaryContainer", s.onPrimaryContainer},
      {"secondary", s.secondary},
      {"onSecondary", s.onSecondary},
      {"secondaryContainer", s.secondaryContainer},
      {"onSecondaryContainer", s.onSecondaryContainer},
      {"tertiary", s.tertiary},
      {"onTertiary", s.onTertiary},
      {"tertiaryContainer", s.tertiaryContainer},
      {"onTertiaryContainer", s.onTertiaryContainer},
      {"error", s.error},
      {"onError", s.onError},
      {"errorContainer", s.errorContainer},
      {"onErrorContainer", s.onErrorContainer},
      {"surface", s.surface},
      {"onSurface", s.onSurface},
      {"surfaceDim", s.surfaceDim},
      {"surfaceBright", s.surfaceBright},
      {"surfaceContainerLowest", s.surfaceContainerLowest},
      {"surfaceContainerLow", s.surfaceContainerLow},
      {"surfaceContainer", s.surfaceContainer},
      {"surfaceContainerHigh", s.surfaceContainerHigh},
      {"surfaceContainerHighest", s.surfaceContainerHighest},
      {"onSurfaceVariant", s.onSurfaceVariant},
      {"surfaceVariant", s.surfaceVariant},
      {"outline", s.outline},
      {"outlineVariant", s.outlineVariant},
      {"shadow", s.shadow},
      {"scrim", s.scrim},
      {"inverseSurface", s.inverseSurface},
      {"onInverseSurface", s.onInverseSurface},
      {"inversePrimary", s.inversePrimary},
      {"surfaceTint", s.surfaceTint},
      {"scaffoldBackground", t.effectiveScaffoldBackground()},
      {"icon", t.iconColor},
      {"barBackground", bar},
      {"headerForeground", t.appBar.foregroundColor},
      {"headerAction", t.appBar.actionsIconColor},
      {"footerForeground", t.navigationBar.selectedIconColor},
      {"footerMuted", t.navigationBar.unselectedIconColor},
      {"footerIndicator", t.navigationBar.indicatorColor},
      {"workspaceBackground", VelkiraColors::workspaceBackgroundOf(t)},
      {"notificationBackground", n.notificationBackground},
      {"notificationForeground", n.notificationForeground},
      {"successBackground", n.successBackground},
      {"successForeground", n.successForeground},
      {"warningBackground", n.warningBackground},
      {"warningForeground", n.warningForeground},
      {"errorBackground", n.errorBackground},
      {"errorForeground", n.errorForeground},
      {"badgeBackground", n.badgeBackground},
      {"badgeForeground", n.badgeForeground},
      {"badgeInfoBackground", n.badgeInfoBackground},
      {"badgeInfoForeground", n.badgeInfoForeground},
      {"badgeSuccessBackground", n.badgeSuccessBackground},
      {"badgeSuccessForeground", n.badgeSuccessForeground},
      {"badgeWarningBackground", n.badgeWarningBackground},
      {"badgeWarningForeground", n.badgeWarningForeground},
      {"badgeErrorBackground", n.badgeErrorBackground},
      {"badgeErrorForeground", n.badgeErrorForeground},
  };
  // Each role becomes a name such as velkira_on_primary. Renaming a key in the table renames the
  // CSS colour, which breaks sheets that refer to it.
  for (const auto& [name, c] : roles) css.define(snake(name), c);
  // Defined only when the theme gives such a colour, so a rule that uses this name needs a case
  // for its absence.
  if (auto header = VelkiraColors::paneHeaderBackgroundOf(t)) {
    css.define("pane_header_background", *header);
  }

  // The window carries the default text style (body medium) and the scaffold;
  // so does a root view placed in a host that paints its own background
  // (otherwise the host's colour shows between the frame's parts).
  {
    VelkiraTextStyle base = t.textTheme.bodyMedium;
    // Letter spacing is inherited in GTK's CSS, so setting it on the window would spread body
    // medium's spacing to widgets that set none themselves.
    base.letterSpacing.reset();
    css.rule("window, .velkira-scaffold",
             colorLine("background-color", t.effectiveScaffoldBackground()) + css.font(base));
  }
  // One class for each text style, for example .velkira-text-title-large. The list points into
  // `t`, which outlives the loop.
  for (const auto& [name, style] : t.textTheme.styles()) {
    css.rule("." + textStyleClass(name), css.font(*style));
  }

  // Icons: the symbol font in the theme's icon colour.
  css.rule(".velkira-icon", colorLine("color", t.iconColor) +
                                line("font-family", quoted(VelkiraFonts::kSymbolsRounded)));
  // Two classes outweigh one, so this changes the font alone and the colour from the rule above
  // still holds.
  css.rule(".velkira-icon.outlined", line("font-family", quoted(VelkiraFonts::kSymbolsOutlined)));

  // Header bar.
  css.rule(".velkira-header-bar", colorLine("background-color", bar) +
                                      line("background-image", "none") +
                                      colorLine("color", t.appBar.foregroundColor) +
                                      line("box-shadow", "none") + line("border", "none"));
  // The title style brings its own colour, which replaces the one inherited from the bar.
  css.rule(".velkira-header-bar .velkira-header-title", css.font(t.appBar.titleTextStyle));
  // Two classes here outweigh the single one of .velkira-icon, so icons in the bar take the bar's
  // colour and not the general one.
  css.rule(".velkira-header-bar .velkira-icon", colorLine("color", t.appBar.iconColor));
  // Weighs the same as the icon rule before it and so must follow it: an icon that is itself
  // marked as an action takes the action colour.
  css.rule(".velkira-header-bar .velkira-header-action",
           colorLine("color", t.appBar.actionsIconColor));

  // Footer bar.
  const auto& nav = t.navigationBar;
  // The fill is read from navigationBar, while the header uses `bar`; a change to one does not
  // carry over to the other.
  css.rule(".velkira-footer-bar", colorLine("background-color", nav.backgroundColor) +
                                      line("background-image", "none") +
                                      line("box-shadow", "none") + line("border", "none"));
  css.rule(".velkira-footer-bar .velkira-footer-item", css.font(nav.unselectedLabelStyle));
  // The extra class makes this outweigh the unselected style, so an item only has to gain or lose
  // "selected" to switch its weight and colour.
  css.rule(".velkira-footer-bar .velkira-footer-item.selected", css.font(nav.selectedLabelStyle));
  css.rule(".velkira-footer-bar .velkira-footer-indicator",
           colorLine("background-color", nav.indicatorColor));

  // Surfaces.
  css.rule(".velkira-card", "  " + radius(t.card.shape) + "\n" + line("box-shadow", "none"));
  css.rule(".velkira-dialog", colorLine("background-color", t.dialog.backgroundColor) + "  " +
                                  radius(t.dialog.shape) + "\n");
  css.rule(".velkira-bottom-sheet", colorLine("background-color", t.bottomSheet.backgroundColor) +
                                        "  " + radius(t.bottomSheet.shape) + "\n");

  // Toasts, by kind.
  {
    VelkiraTextStyle toastText = t.snackBar.contentTextStyle;
    // The colour is written separately below with a fallback, so it is taken out here to keep
    // font() from writing it a second time.
    toastText.color.reset();
    std::string shape = "  " + radius(t.snackBar.shape) + "\n";
    css.rule(".velkira-toast", colorLine("background-color", t.snackBar.backgroundColor) +
                                   colorLine("color", t.snackBar.contentTextStyle.color.value_or(
                                                          n.notificationForeground)) +
                                   css.font(toastText) + shape);
    // The kinds replace only the two colours; font and corners come from the plain toast rule, so
    // a widget needs both classes.
    css.rule(".velkira-toast.success", colorLine("background-color", n.successBackground) +
                                           colorLine("color", n.successForeground));
    css.rule(".velkira-toast.warning", colorLine("background-color", n.warningBackground) +
                                           colorLine("color", n.warningForeground));
    css.rule(".velkira-toast.error", colorLine("background-color", n.errorBackground) +
                                         colorLine("color", n.errorForeground));
  }

  // Badges, by kind.
  css.rule(".velkira-badge", colorLine("background-color", t.badge.backgroundColor) +
                                 colorLine("color", t.badge.textColor));
  // A kind needs the class "velkira-badge" as well; with no kind the badge keeps the colours of
  // the rule above.
  css.rule(".velkira-badge.info", colorLine("background-color", n.badgeInfoBackground) +
                                      colorLine("color", n.badgeInfoForeground));
  css.rule(".velkira-badge.success", colorLine("background-color", n.badgeSuccessBackground) +
                                         colorLine("color", n.badgeSuccessForeground));
  css.rule(".velkira-badge.warning", colorLine("background-color", n.badgeWarningBackground) +
                                         colorLine("color", n.badgeWarningForeground));
  css.rule(".velkira-badge.error", colorLine("background-color", n.badgeErrorBackground) +
                                       colorLine("color", n.badgeErrorForeground));

  // Text inputs, outlined. The focused outline is 2 px: a 1 px border and a
  // 1 px inner ring, so focusing does not move the text.
  css.rule("entry", "  " + radius(t.input.shape) + "\n" +
                        line("border", px(t.input.enabledBorderWidth) + " solid " +
                                           color(t.input.enabledBorderColor)) +
                        line("box-shadow", "none"));
  // The inner ring is the focused width less the 1 px border: 2 gives a ring of 1 px. Only the
  // border's colour changes, so the box keeps its size.
  css.rule("entry:focus",
           colorLine("border-color", t.input.focusedBorderColor) +
               line("box-shadow", "inset 0 0 0 " + px(t.input.focusedBorderWidth - 1) + " " +
                                      color(t.input.focusedBorderColor)));

  // Drop-down lists (GtkComboBox) are fields too: the same flat box as the
  // text inputs (their white, their outline, their corners, the focus ring)
  // instead of the toolkit's grey raised button, and a list in the theme's
  // menu colours when it opens.
  {
    // Kept as a string of declarations so that the field's look stands in one place; the state
    // rules below override single properties of it.
    const std::string field = line("background-image", "none") +
                              colorLine("background-color", s.surfaceContainerLowest) +
                              colorLine("color", s.onSurface) + "  " + radius(t.input.shape) +
                              "\n" +
                              line("border", px(t.input.enabledBorderWidth) + " solid " +
                                                 color(t.input.enabledBorderColor)) +
                              line("box-shadow", "none") + line("text-shadow", "none");
    css.rule("combobox button.combo", field);
    css.rule("combobox button.combo:hover", colorLine("border-color", s.outline));
    // "checked" is the state of the button while its list is open, so the ring stays on when the
    // focus moves into the list.
    css.rule("combobox button.combo:focus, combobox button.combo:checked",
             colorLine("border-color", t.input.focusedBorderColor) +
                 line("box-shadow", "inset 0 0 0 " + px(t.input.focusedBorderWidth - 1) + " " +
                                        color(t.input.focusedBorderColor)));
    // GTK's alpha() multiplies the colour's own alpha, so a text colour that is already
    // translucent fades further: 0.7843 times 0.38 is about 0.298.
    css.rule("combobox button.combo:disabled",
             colorLine("background-color", s.surfaceContainerLowest) +
                 line("color", "alpha(" + color(s.onSurface) + ", 0.38)") +
                 line("border-color", "alpha(" + color(s.onSurface) + ", 0.12)"));
    css.rule("combobox button.combo arrow", colorLine("color", s.onSurfaceVariant));
    // Covers the list both as a popup window and as a menu, since a combo box can open either,
    // depending on its mode.
    css.rule("combobox window.popup, combobox window.popup menu, combobox menu",
             colorLine("background-color", s.surfaceContainer) + line("background-image", "none") +
                 line("border", "none") + line("box-shadow", "none"));
    css.rule("combobox menu menuitem", colorLine("color", s.onSurface) +
                                           line("background-image", "none") +
                                           line("padding", "8px 12px"));
    // The text colour is set again because the toolkit's theme may give hovered items a colour of
    // its own, which would not suit this faint 8 % tint.
    css.rule("combobox menu menuitem:hover",
             line("background-color", "alpha(" + color(s.onSurface) + ", 0.08)") +
                 colorLine("color", s.onSurface));
  }

  // Buttons.
  {
    const VelkiraTextStyle label = t.textTheme.labelLarge;
    VelkiraTextStyle buttonText = label;
    // The font text is appended after the button's own declarations, where the last one wins; a
    // colour left in labelLarge would replace the foreground of every kind.
    buttonText.color.reset();
    std::string text = css.font(buttonText);
    // The colours passed here are defaults that count only where the theme's Button leaves its own
    // unset. Padding and corners always come from the Button.
    css.rule("button.velkira-filled-button",
             button(t.filledButton, s.primary, s.onPrimary, std::nullopt, 0) + text);
    css.rule("button.velkira-elevated-button",
             button(t.elevatedButton, s.surfaceContainerLow, s.primary, std::nullopt, 0) + text);
    // The only kind with a default border: 1 px in the outline colour over a transparent fill.
    css.rule(
        "button.velkira-outlined-button",
        button(t.outlinedButton, velkira_colors::kTransparent, s.primary, s.outline, 1) + text);
    css.rule("button.velkira-text-button",
             button(t.textButton, velkira_colors::kTransparent, s.primary, std::nullopt, 0) + text);
    // A button in the error colours: filled on the error colour, the other
    // kinds with error-coloured text.
    css.rule("button.velkira-filled-button.velkira-error-button",
             colorLine("background-color", s.error) + colorLine("color", s.onError));
    // Aimed at the label itself, because a rule that matches the label directly would beat a
    // colour it merely inherits from the button.
    css.rule("button.velkira-filled-button.velkira-error-button label",
             colorLine("color", s.onError));
    css.rule("button.velkira-text-button.velkira-error-button, "
             "button.velkira-outlined-button.velkira-error-button",
             colorLine("color", s.error));
    // Disabled, every kind fades to the surface's text colour (its
    // container, where it has one, to 12 %, its label to 38 %), so a
    // button that cannot be pressed never looks as if it could.
    const std::string faded = "alpha(" + color(s.onSurface) + ", 0.38)";
    const std::string fadedFill = "alpha(" + color(s.onSurface) + ", 0.12)";
    // Must follow the error rules: a class plus :disabled weighs as much as two classes, so only
    // the later position lets a disabled error button lose its red fill.
    css.rule("button.velkira-filled-button:disabled, button.velkira-elevated-button:disabled",
             line("background-color", fadedFill) + line("color", faded) +
                 line("box-shadow", "none"));
    css.rule("button.velkira-outlined-button:disabled, button.velkira-text-button:disabled",
             line("color", faded));
    // The labels are named for the same reason as in the error rule, and again only the order
    // makes the faded colour win over it.
    css.rule("button.velkira-filled-button:disabled label, "
             "button.velkira-elevated-button:disabled label, "
             "button.velkira-outlined-button:disabled label, "
             "button.velkira-text-button:disabled label",
             line("color", faded));
    // Takes its colours from the primary container and has no Button entry in the theme, so only
    // its shape can be set apart from the scheme.
    css.rule("button.velkira-fab", "  " + radius(t.floatingActionButtonShape) + "\n" +
                                       colorLine("background-color", s.primaryContainer) +
                                       colorLine("color", s.onPrimaryContainer) +
                                       line("background-image", "none"));
  }
  // Adds to the icon rule written earlier; without a weight in the theme the icons inherit the one
  // around them.
  if (t.iconWeight) css.rule(".velkira-icon", line("font-weight", std::to_string(*t.iconWeight)));

  // The keyboard focus. The toolkit's own ring is a faint dashed line in the
  // text's colour at 30 %: on an icon button it is barely there and on a
  // filled button it vanishes into the fill. Every control that takes the
  // focus from the keyboard gets a solid 2 px ring in the primary colour
  // just inside its edge; a filled button (primary on primary) gets it in
  // its own text colour, inset from its edge, so it shows on the fill. The
  // toolkit draws the ring only while the focus is shown, that is once the
  // keyboard moved it, never for a click.
  {
    const std::string ring = colorLine("outline-color", s.primary) +
                             line("outline-style", "solid") + line("outline-width", "2px") +
                             line("outline-offset", "-2px");
    // An outline takes no room in the layout, so showing the ring moves nothing. The negative
    // offset draws it inward, where a neighbour or a clipping parent does not cut it.
    css.rule("button:focus, checkbutton:focus, radiobutton:focus, switch:focus, scale:focus, "
             "row:focus, notebook tab:focus, spinbutton:focus, iconview:focus, "
             "treeview:focus, flowboxchild:focus",
             ring);
    // The ring follows each kind's corners.
    const auto corners = [](const VelkiraCornerShape& shape, double inset) {
      // A ring drawn inside the edge needs a smaller radius to run parallel to it: 12 with inset 2
      // gives 10. Square corners still get 2. Only the top left corner is read, so the shape is
      // taken to be even.
      return line("-gtk-outline-radius", px(std::max(2.0, shape.topLeft - inset)));
    };
    // The fallback for buttons outside the theme's kinds; the rules below add a class and so
    // outweigh it.
    css.rule("button:focus", line("-gtk-outline-radius", "6px"));
    css.rule("button.velkira-elevated-button:focus", corners(t.elevatedButton.shape, 2));
    css.rule("button.velkira-outlined-button:focus", corners(t.outlinedButton.shape, 2));
    css.rule("button.velkira-text-button:focus", corners(t.textButton.shape, 2));
    // currentColor is the button's text colour, so the ring follows the label, error buttons
    // included. The inset passed to corners matches the 4 px offset.
    css.rule("button.velkira-filled-button:focus, button.velkira-fab:focus, "
             "button.velkira-filled-button.velkira-error-button:focus",
             line("outline-color", "currentColor") + line("outline-offset", "-4px") +
                 corners(t.filledButton.shape, 4));
    // Weighs the same as the rule above, which gave this button the filled button's corners, and
    // so has to come after it.
    css.rule("button.velkira-fab:focus", corners(t.floatingActionButtonShape, 4));
    // A text in the error colours keeps its ring in that colour.
    css.rule("button.velkira-text-button.velkira-error-button:focus, "
             "button.velkira-outlined-button.velkira-error-button:focus",
             colorLine("outline-color", s.error));
  }

  // Disabled controls of any kind fade as the theme's buttons do: an icon
  // keeps the theme's icon colour only while its control can be used.
  {
    const std::string faded = "alpha(" + color(s.onSurface) + ", 0.38)";
    // An element and two classes outweigh the header's icon rule with its two classes, so an icon
    // inside a disabled header button fades as well.
    css.rule("button:disabled .velkira-icon, button:disabled label, "
             "button:disabled, .velkira-icon:disabled",
             line("color", faded));
    // Colour does not reach full-colour icon images, so those are dimmed through the icon effect.
    css.rule("button:disabled", line("-gtk-icon-effect", "dim"));
  }
  if (const auto& c = t.chip) {
    VelkiraTextStyle label = c->labelStyle;
    // The label colour depends on whether the chip is selected, so the two rules below set it and
    // the style gives only the font.
    label.color.reset();
    const std::string width = px(c->borderWidth);
    css.rule("button.velkira-chip, togglebutton.velkira-chip",
             css.font(label) + line("background-image", "none") +
                 line("background-color", "transparent") + line("box-shadow", "none") +
                 line("border", width + " solid " + color(c->unselectedBorderColor)) +
                 colorLine("color", c->unselectedLabelColor));
    // Changes colours only; the border keeps its width, so selecting a chip does not shift its
    // neighbours.
    css.rule("button.velkira-chip:checked", colorLine("background-color", s.primary) +
                                                colorLine("border-color", c->selectedBorderColor) +
                                                colorLine("color", c->selectedLabelColor));
  }
  if (const auto& w = t.switchTheme) {
    css.rule("switch", colorLine("background-color", w->trackOff) +
                           line("background-image", "none") +
                           line("border", "1px solid " + color(w->outlineOff)));
    // The border width and style come from the plain switch rule; on and off differ in colour
    // alone.
    css.rule("switch:checked",
             colorLine("background-color", w->trackOn) + colorLine("border-color", w->outlineOn));
    // The slider is a node of its own inside the switch and needs its own flat fill, or the
    // toolkit's image would cover the colour.
    css.rule("switch slider", colorLine("background-color", w->thumbOff) +
                                  line("background-image", "none") + line("border", "none"));
    css.rule("switch:checked slider", colorLine("background-color", w->thumbOn));
  }
  if (const auto& m = t.menuTextStyle) {
    css.rule("menu menuitem, popover modelbutton, menubutton", css.font(*m));
  }
  // Comes after the field rules, but names the combo box and its items, so a colour here does not
  // replace the one set on the inner button.
  if (const auto& d = t.dropdownTextStyle) css.rule("combobox, combobox menuitem", css.font(*d));
  // Moving the text empties `css`, so no rule can be added after this. The frame and workspace
  // sheets come last and win over rules above that weigh the same.
  return std::move(css).text() + VelkiraFrameCss::render(t, fontScale) +
         VelkiraWorkspaceCss::render(t, fontScale);
}
