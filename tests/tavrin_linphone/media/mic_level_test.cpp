// The microphone meter's reading of the recorder's capture volume.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tavrin_linphone/src/mic_level.h"

using tavrin::micLevelFromVolume;

// The expected levels follow 1 + dB/60, floored at 0: a positive volume up to 1 first becomes
// 20·log10(volume), so 0.1 gives -20 dB and 40/60, while a negative one counts as decibels
// directly.
TEST(MicLevel, ReadsLinearVolumesAndDecibelsOnASixtyDecibelScale) {
  struct Case {
    double volume;
    double level;
  };
  const Case cases[] = {
      {1.0, 1.0},                                    // 0 dB
      {0.1, 40.0 / 60.0},                            // -20 dB
      {0.001, 0.0},                                  // -60 dB
      {0.0001, 0.0},                                 // below the scale
      {-30, 0.5},                                    // already decibels
      {-60, 0.0},         {-90, 0.0}, {-1e-9, 1.0},  // just below 0 dB
  };
  for (const Case& c : cases) {
    // The tolerance absorbs logarithm rounding and the -1e-9 dB case, whose level falls about
    // 1.7e-11 short of 1.
    EXPECT_NEAR(micLevelFromVolume(c.volume), c.level, 1e-9) << "volume " << c.volume;
  }
}

TEST(MicLevel, ValuesWithoutAMeaningReadZero) {
  // 1.0000001 pins the linear range's end at exactly 1, with no slack for rounding.
  for (double v : {0.0, 1.0000001, 1.5, 40.0, std::numeric_limits<double>::infinity(), std::nan(""),
                   -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(micLevelFromVolume(v), 0.0) << "volume " << v;
  }
}
