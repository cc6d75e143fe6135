#pragma once
// Easing curves for the frame's animations: cubic Bézier curves from (0, 0)
// to (1, 1) through two control points, as design tools give them.
namespace velkira_curves {

struct Cubic {
  double x1, y1, x2, y2;
  // The eased value at t in [0, 1] (t outside is clamped).
  double at(double t) const;
};

inline constexpr Cubic kEaseOut{0.0, 0.0, 0.58, 1.0};
inline constexpr Cubic kEaseIn{0.42, 0.0, 1.0, 1.0};
inline constexpr Cubic kEaseInOut{0.42, 0.0, 0.58, 1.0};
// Overshoots a little past 1 before settling.
inline constexpr Cubic kEaseOutBack{0.175, 0.885, 0.32, 1.275};

// from + (to - from) * curve(t).
inline double lerp(double from, double to, double eased) {
  return from + (to - from) * eased;
}

}  // namespace velkira_curves
