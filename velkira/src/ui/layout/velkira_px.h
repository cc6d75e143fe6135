#pragma once
// A length in logical pixels, rounded to the whole pixel GTK lays out with.
#include <cmath>

namespace velkira_ui {

inline int px(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace velkira_ui
