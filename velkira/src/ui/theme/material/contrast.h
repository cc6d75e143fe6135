#pragma once
// WCAG contrast ratios between tones (L*), and the tones that reach a ratio.
namespace velkira_material {

class Contrast {
 public:
  static double ratioOfYs(double y1, double y2);
  static double ratioOfTones(double toneA, double toneB);
  // The tone lighter (darker) than `tone` with at least `ratio` against it,
  // or -1 when there is none.
  static double lighter(double tone, double ratio);
  static double darker(double tone, double ratio);
  // As above, but 100 (0) when there is none.
  static double lighterUnsafe(double tone, double ratio);
  static double darkerUnsafe(double tone, double ratio);
};

}  // namespace velkira_material
