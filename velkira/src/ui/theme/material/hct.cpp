/*
 * Solves for an ARGB value first and then measures it, so the stored hue, chroma and tone describe
 * the colour reached, not the one requested.
 */
#include "velkira/src/ui/theme/material/hct.h"

#include "velkira/src/ui/theme/material/cam16.h"
#include "velkira/src/ui/theme/material/hct_solver.h"

namespace velkira_material {

Hct::Hct(Argb argb) : argb_(argb) {
  Cam16 cam = Cam16::fromArgb(argb);
  hue_ = cam.hue;
  chroma_ = cam.chroma;
  tone_ = lstarFromArgb(argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
  return Hct(HctSolver::solveToInt(hue, chroma, tone));
}

Hct Hct::fromArgb(Argb argb) {
  return Hct(argb);
}

}  // namespace velkira_material
