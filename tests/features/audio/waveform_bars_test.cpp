#include "src/features/audio/presentation/waveform_bars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace tavrin {
namespace {

std::vector<double> ramp(std::size_t n) {
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<double>(i) / n);
  return out;
}

TEST(WaveformBars, OneBarEveryFivePixels) {
  struct Case {
    const char* what;
    std::size_t levels;
    bool live;
    double width;
    std::size_t bars;
  } cases[] = {
      {"4 wide: only the centre line", 160, false, 4, 0},
      {"no levels", 0, true, 500, 0},
      {"100 wide", 160, false, 100, 20},
      {"104.9 wide rounds down", 160, false, 104.9, 20},
      {"fewer levels than bars: all of them", 7, false, 500, 7},
      {"fewer live levels than bars: all of them", 7, true, 500, 7},
      {"600 live levels in 500", 600, true, 500, 100},
      {"envelope in 400", 160, false, 400, 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(waveformBars(ramp(c.levels), c.live, c.width).size(), c.bars) << c.what;
  }
}

TEST(WaveformBars, LiveShowsTheNewestAndAFinishedSoundFoldsIntoTheBars) {
  const std::vector<double> levels = ramp(600);
  const std::vector<double> live = waveformBars(levels, true, 500);
  EXPECT_EQ(live.front(), levels[500]);
  EXPECT_EQ(live.back(), levels[599]);

  // 160 values in 80 bars: each bar the larger of two neighbours.
  std::vector<double> envelope(160);
  for (std::size_t i = 0; i < 160; ++i) envelope[i] = i % 2 ? 0.1 : 0.9 - i / 1000.0;
  const std::vector<double> folded = waveformBars(envelope, false, 400);
  ASSERT_EQ(folded.size(), 80u);
  for (std::size_t i = 0; i < 80; ++i) EXPECT_DOUBLE_EQ(folded[i], envelope[2 * i]) << i;

  // Uneven folding: 7 levels into 3 bars cover [0,2), [2,4), [4,7).
  EXPECT_THAT(waveformBars({0.1, 0.2, 0.7, 0.3, 0.4, 0.5, 0.6}, false, 15),
              testing::ElementsAre(0.2, 0.7, 0.6));
}

TEST(WaveformBars, ValuesAreClampedAndSilenceStillShows) {
  EXPECT_THAT(waveformBars({-0.5, 0.5, 1.5}, true, 100), testing::ElementsAre(0.0, 0.5, 1.0));
  EXPECT_DOUBLE_EQ(waveformBarHalf(0.0, 56), 1.0);
  EXPECT_DOUBLE_EQ(waveformBarHalf(1.0, 56), 26.5);
  EXPECT_DOUBLE_EQ(waveformBarHalf(0.5, 56), 13.25);
}

}  // namespace
}  // namespace tavrin
