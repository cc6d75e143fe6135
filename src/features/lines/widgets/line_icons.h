#pragma once
// The glyphs of the lines screen: the row's avatar, the marks beside a line's
// title and one per line action, drawn filled while the action is active and
// outlined otherwise.
#include "src/features/lines/domain/line_mode.h"
#include "velkira/src/ui/widgets/velkira_icons.h"

namespace tavrin::line_icons {

inline constexpr char32_t kLine = 0xE0BB;     // a line (dialer sip)
inline constexpr char32_t kCall = 0xE0B0;     // a handset
inline constexpr char32_t kRinging = 0xE0D1;  // a ringing handset
inline constexpr char32_t kDefault = 0xE838;  // a star
inline constexpr char32_t kTag = 0xE892;      // a label
inline constexpr char32_t kClear = 0xE5CD;
inline constexpr char32_t kAdd = 0xE145;
inline constexpr char32_t kSort = 0xE164;
inline constexpr char32_t kDetails = 0xE8F4;  // an eye
inline constexpr char32_t kCentrals = 0xE0AF;
inline constexpr char32_t kMore = 0xE5D4;
inline constexpr char32_t kRegister = 0xE174;
inline constexpr char32_t kUnregister = 0xE2C1;

inline char32_t codeOf(LineAction action) {
  switch (action) {
    case LineAction::call:
      return kCall;
    case LineAction::doNotDisturb:
      return 0xE644;
    case LineAction::answeringMachine:
      return 0xE0D9;
    case LineAction::audioProfile:
      return 0xE310;
    case LineAction::autoAnswer:
      return 0xE649;
    case LineAction::autoHangup:
      return 0xE0B1;
    case LineAction::silentAnswer:
      return 0xE04F;
    case LineAction::setDefault:
      return kDefault;
    case LineAction::edit:
      return 0xE3C9;
    case LineAction::select:
      return 0xE834;
  }
  return kLine;
}

inline VelkiraIcon of(LineAction action, bool filled) {
  return VelkiraIcon{codeOf(action),
                     filled ? VelkiraIconStyle::rounded : VelkiraIconStyle::outlined};
}

}  // namespace tavrin::line_icons
