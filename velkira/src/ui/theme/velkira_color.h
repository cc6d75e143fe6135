#pragma once
// A 32-bit ARGB colour, written 0xAARRGGBB, as the theme and the shell use it.
#include <cstdint>
#include <iosfwd>
#include <string>

struct VelkiraColor {
  std::uint32_t value = 0;

  constexpr VelkiraColor() = default;
  constexpr VelkiraColor(std::uint32_t argb) : value(argb) {}  // NOLINT: 0xAARRGGBB literals

  static constexpr VelkiraColor fromArgb(int a, int r, int g, int b) {
    return VelkiraColor((static_cast<std::uint32_t>(a & 0xFF) << 24) |
                        (static_cast<std::uint32_t>(r & 0xFF) << 16) |
                        (static_cast<std::uint32_t>(g & 0xFF) << 8) |
                        static_cast<std::uint32_t>(b & 0xFF));
  }

  constexpr int alpha() const { return (value >> 24) & 0xFF; }
  constexpr int red() const { return (value >> 16) & 0xFF; }
  constexpr int green() const { return (value >> 8) & 0xFF; }
  constexpr int blue() const { return value & 0xFF; }

  // This colour with its alpha replaced by a (0 to 255).
  constexpr VelkiraColor withAlpha(int a) const {
    return VelkiraColor((value & 0x00FFFFFFu) | (static_cast<std::uint32_t>(a & 0xFF) << 24));
  }

  // "#AARRGGBB" in upper case, for debug lines and test messages.
  std::string toString() const;

  constexpr bool operator==(const VelkiraColor&) const = default;
};

std::ostream& operator<<(std::ostream& out, const VelkiraColor& color);

namespace velkira_colors {
inline constexpr VelkiraColor kTransparent{0x00000000};
inline constexpr VelkiraColor kWhite{0xFFFFFFFF};
inline constexpr VelkiraColor kBlack{0xFF000000};
inline constexpr VelkiraColor kWhite70{0xB3FFFFFF};
inline constexpr VelkiraColor kBlack87{0xDD000000};
}  // namespace velkira_colors
