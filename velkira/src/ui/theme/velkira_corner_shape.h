/*
 * Holds four independent corner radii, with factories that fill them clockwise from the top left.
 */
#pragma once
// Corner radii of a rounded rectangle, in logical pixels.
struct VelkiraCornerShape {
  double topLeft = 0;
  double topRight = 0;
  double bottomRight = 0;
  double bottomLeft = 0;

  static constexpr VelkiraCornerShape all(double r) { return {r, r, r, r}; }
  static constexpr VelkiraCornerShape top(double r) { return {r, r, 0, 0}; }
  // Exact comparison with zero, so even a radius of 0.001 counts as rounded.
  constexpr bool isSquare() const {
    return topLeft == 0 && topRight == 0 && bottomRight == 0 && bottomLeft == 0;
  }

  bool operator==(const VelkiraCornerShape&) const = default;
};
