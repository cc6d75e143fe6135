#pragma once
// The side of the window the side action bar sits on.
enum class VelkiraSideBarPosition { left, right };

inline const char* nameOf(VelkiraSideBarPosition position) {
  return position == VelkiraSideBarPosition::right ? "right" : "left";
}
