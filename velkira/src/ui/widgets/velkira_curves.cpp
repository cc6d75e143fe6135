#include "velkira/src/ui/widgets/velkira_curves.h"

#include <cmath>

namespace velkira_curves {
namespace {

double bezier(double a, double b, double m) {
  // One coordinate of the curve with end points 0 and 1 at parameter m.
  const double u = 1 - m;
  return 3 * a * u * u * m + 3 * b * u * m * m + m * m * m;
}

}  // namespace

double Cubic::at(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // Find the parameter whose x is t (x is monotonic for x1, x2 in [0, 1]).
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (bezier(x1, x2, mid) < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return bezier(y1, y2, (lo + hi) / 2);
}

}  // namespace velkira_curves
