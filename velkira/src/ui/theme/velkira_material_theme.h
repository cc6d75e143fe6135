#pragma once
// A complete built theme: the colour scheme, the text theme, the styles of the
// shell's components and the framework's theme extensions. VelkiraTheme::build
// makes one; VelkiraThemeCss renders one as a GTK stylesheet.
#include <optional>

#include "velkira/src/ui/theme/velkira_brightness.h"
#include "velkira/src/ui/theme/velkira_color.h"
#include "velkira/src/ui/theme/velkira_color_scheme.h"
#include "velkira/src/ui/theme/velkira_corner_shape.h"
#include "velkira/src/ui/theme/velkira_game_colors.h"
#include "velkira/src/ui/theme/velkira_notification_colors.h"
#include "velkira/src/ui/theme/velkira_text_theme.h"
#include "velkira/src/ui/theme/velkira_workspace_colors.h"

struct VelkiraMaterialTheme {
  struct Badge {
    VelkiraColor backgroundColor;
    VelkiraColor textColor;
  };
  // Toasts.
  struct SnackBar {
    VelkiraColor backgroundColor;
    VelkiraTextStyle contentTextStyle;
    VelkiraCornerShape shape;
    bool floating = true;
  };
  // The header bar.
  struct AppBar {
    std::optional<VelkiraColor> backgroundColor;
    VelkiraColor foregroundColor;
    double elevation = 0;
    double scrolledUnderElevation = 0;
    VelkiraColor surfaceTintColor = velkira_colors::kTransparent;  // transparent: no tint
    VelkiraColor iconColor;
    VelkiraColor actionsIconColor;
    VelkiraTextStyle titleTextStyle;
  };
  // The footer bar.
  struct NavigationBar {
    VelkiraColor backgroundColor;
    double elevation = 0;
    VelkiraColor surfaceTintColor = velkira_colors::kTransparent;
    VelkiraColor indicatorColor;
    VelkiraTextStyle selectedLabelStyle;
    VelkiraTextStyle unselectedLabelStyle;
    VelkiraColor selectedIconColor;
    VelkiraColor unselectedIconColor;
  };
  struct Card {
    double elevation = 0;
    VelkiraCornerShape shape;
  };
  // Dialogs and bottom sheets.
  struct Surface {
    VelkiraColor backgroundColor;
    VelkiraColor surfaceTintColor;
    VelkiraCornerShape shape;
  };
  struct Input {
    bool outlined = true;
    VelkiraCornerShape shape;
    VelkiraColor enabledBorderColor;
    double enabledBorderWidth = 1;
    VelkiraColor focusedBorderColor;
    double focusedBorderWidth = 2;
  };
  // Elevated, filled, outlined and text buttons. Unset colours keep the
  // component's defaults (filled: primary on on-primary, and so on).
  struct Button {
    VelkiraCornerShape shape;
    double paddingHorizontal = 20;
    double paddingVertical = 12;
    std::optional<VelkiraColor> backgroundColor;
    std::optional<VelkiraColor> foregroundColor;
    std::optional<VelkiraColor> borderColor;
    std::optional<double> borderWidth;
  };

  // Selectable chips (a toggle button with the style class velkira-chip).
  struct Chip {
    VelkiraTextStyle labelStyle;
    VelkiraColor selectedLabelColor;
    VelkiraColor unselectedLabelColor;
    VelkiraColor selectedBorderColor;
    VelkiraColor unselectedBorderColor;
    double borderWidth = 1;
  };
  struct Switch {
    VelkiraColor thumbOn;
    VelkiraColor thumbOff;
    VelkiraColor trackOn;
    VelkiraColor trackOff;
    VelkiraColor outlineOn;
    VelkiraColor outlineOff;
  };

  bool useMaterial3 = true;
  VelkiraBrightness brightness = VelkiraBrightness::light;
  VelkiraColorScheme colorScheme;
  VelkiraTextTheme textTheme;
  std::optional<VelkiraColor> scaffoldBackgroundColor;  // unset: the scheme's surface
  VelkiraColor iconColor;
  Badge badge;
  SnackBar snackBar;
  AppBar appBar;
  NavigationBar navigationBar;
  Card card;
  Surface dialog;
  Surface bottomSheet;
  Input input;
  VelkiraCornerShape floatingActionButtonShape;
  Button elevatedButton;
  Button filledButton;
  Button outlinedButton;
  Button textButton;
  // Absent: the toolkit's own look.
  std::optional<Chip> chip;
  std::optional<Switch> switchTheme;
  std::optional<VelkiraTextStyle> menuTextStyle;      // popup menus and menu buttons
  std::optional<VelkiraTextStyle> dropdownTextStyle;  // drop-down lists
  std::optional<int> iconWeight;                      // the symbol font's weight

  // The extensions, each absent when the theme carries none.
  std::optional<VelkiraWorkspaceColors> workspaceColors;
  std::optional<VelkiraGameColors> gameColors;
  std::optional<VelkiraNotificationColors> notificationColors;

  VelkiraColor effectiveScaffoldBackground() const {
    return scaffoldBackgroundColor.value_or(colorScheme.surface);
  }
};
