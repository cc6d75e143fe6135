#pragma once
// The icons of the workspace's and the stacks' headers.
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace VelkiraNavigationIcons {
inline constexpr VelkiraIcon arrowBack{0xE5C4};
inline constexpr VelkiraIcon pin{0xF10D};
inline constexpr VelkiraIcon pinOutlined{0xF10D, VelkiraIconStyle::outlined};
inline constexpr VelkiraIcon dashboardOutlined{0xE871, VelkiraIconStyle::outlined};
inline constexpr VelkiraIcon filterList{0xE152};
inline constexpr VelkiraIcon filterListOff{0xEB57};
}  // namespace VelkiraNavigationIcons
