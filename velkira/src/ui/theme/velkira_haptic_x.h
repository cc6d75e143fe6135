#pragma once
// Plays haptic feedback. A desktop has no actuator, so a trigger only counts
// itself; tests read the counts to see that a control asked for feedback.
#include "velkira/src/ui/theme/velkira_haptic.h"

class VelkiraHapticX {
 public:
  // Starts the feedback and returns at once; never fails.
  static void trigger(VelkiraHaptic kind);
  // Triggers of `kind` since the start or the last reset.
  static int count(VelkiraHaptic kind);
  static void resetCounts();
};
