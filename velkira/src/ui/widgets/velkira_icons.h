#pragma once
// Icons are glyphs of the bundled symbol fonts, named by code point and drawn
// in the rounded or the outlined family. The frame's own icons are listed here.
#include <string>

enum class VelkiraIconStyle { rounded, outlined };

struct VelkiraIcon {
  char32_t codePoint = 0;
  VelkiraIconStyle style = VelkiraIconStyle::rounded;

  // The glyph as UTF-8 text; empty for code point 0 (no icon).
  std::string text() const;
  bool empty() const { return codePoint == 0; }
  bool operator==(const VelkiraIcon&) const = default;
};

namespace VelkiraIcons {
inline constexpr VelkiraIcon menu{0xE5D2};
inline constexpr VelkiraIcon menuOpen{0xE9BD};
inline constexpr VelkiraIcon moreVert{0xE5D4};
inline constexpr VelkiraIcon moreHoriz{0xE5D3};
inline constexpr VelkiraIcon doubleArrowLeft{0xEAC3};
inline constexpr VelkiraIcon doubleArrowRight{0xEAC9};
inline constexpr VelkiraIcon chevronLeft{0xE5CB};
inline constexpr VelkiraIcon chevronRight{0xE5CC};
inline constexpr VelkiraIcon close{0xE5CD};
inline constexpr VelkiraIcon infoOutlined{0xE88E, VelkiraIconStyle::outlined};
inline constexpr VelkiraIcon checkCircleOutlined{0xE86C, VelkiraIconStyle::outlined};
inline constexpr VelkiraIcon checkCircle{0xE86C};
inline constexpr VelkiraIcon warningAmberRounded{0xF083};
inline constexpr VelkiraIcon errorOutlined{0xE000, VelkiraIconStyle::outlined};
}  // namespace VelkiraIcons
