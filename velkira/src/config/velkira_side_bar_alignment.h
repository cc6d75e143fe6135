#pragma once
// How the side action bar's items are aligned along the bar.
enum class VelkiraSideBarAlignment { center, top, bottom, spaceBetween };

inline const char* nameOf(VelkiraSideBarAlignment alignment) {
  switch (alignment) {
    case VelkiraSideBarAlignment::center:
      return "center";
    case VelkiraSideBarAlignment::top:
      return "top";
    case VelkiraSideBarAlignment::bottom:
      return "bottom";
    case VelkiraSideBarAlignment::spaceBetween:
      return "spaceBetween";
  }
  return "center";
}
