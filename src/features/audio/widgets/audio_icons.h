#pragma once
// The symbol-font glyphs the audio screens use.
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin::AudioIcons {
inline constexpr VelkiraIcon mic{0xE029};
inline constexpr VelkiraIcon stop{0xE047};
inline constexpr VelkiraIcon play{0xE037};
inline constexpr VelkiraIcon bell{0xE7F4};
inline constexpr VelkiraIcon refresh{0xE5D5};
inline constexpr VelkiraIcon save{0xE161};
inline constexpr VelkiraIcon remove{0xE872};
inline constexpr VelkiraIcon add{0xE145};
inline constexpr VelkiraIcon headset{0xE310};
}  // namespace tavrin::AudioIcons
