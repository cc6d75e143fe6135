#pragma once
// The rules of the workspace: its background, the panes and their headers,
// the resize handle, the stack screens, the side sheets and the empty pane,
// over the theme's named colours. Part of the one stylesheet VelkiraThemeCss
// renders.
#include <string>

#include "velkira/src/ui/theme/velkira_material_theme.h"

class VelkiraWorkspaceCss {
 public:
  static std::string render(const VelkiraMaterialTheme& theme, double fontScale);
};
