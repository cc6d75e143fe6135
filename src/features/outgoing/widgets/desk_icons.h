#pragma once
// The symbol-font glyphs of the dialer and the call cards.
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin::DeskIcons {
inline constexpr VelkiraIcon call{0xE0B0};
inline constexpr VelkiraIcon callEnd{0xE0B1};
inline constexpr VelkiraIcon backspace{0xE14A};
inline constexpr VelkiraIcon redial{0xE042};
inline constexpr VelkiraIcon personAdd{0xE7FE};
inline constexpr VelkiraIcon dropDown{0xE5C5};
inline constexpr VelkiraIcon defaultLine{0xE838};
inline constexpr VelkiraIcon line{0xE0CD};
inline constexpr VelkiraIcon ringing{0xE7F7};
inline constexpr VelkiraIcon mic{0xE029};
inline constexpr VelkiraIcon micOff{0xE02B};
inline constexpr VelkiraIcon speaker{0xE050};
inline constexpr VelkiraIcon speakerOff{0xE04F};
inline constexpr VelkiraIcon pause{0xE034};
inline constexpr VelkiraIcon dialpad{0xE0BC};
inline constexpr VelkiraIcon forward{0xE61C};
inline constexpr VelkiraIcon expand{0xE5CE};
inline constexpr VelkiraIcon voicemail{0xE0D9};
}  // namespace tavrin::DeskIcons
