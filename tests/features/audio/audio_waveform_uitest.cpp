// The waveform drawn: bars where the levels say, in the theme's primary
// colour, over the centre line; PNGs of an envelope and of a live recording.
#include "src/features/audio/widgets/audio_waveform.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <vector>

#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_render.h"
#include "tests/support/ui/ui_window.h"

namespace tavrin {
namespace {

using namespace testing_support;

class AudioWaveformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ensureUi()) << "no display (run under xvfb-run)";
    applyTestTheme();
  }
};

// A voice-like envelope: syllables rising and falling.
std::vector<double> speech(std::size_t n) {
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / n;
    out.push_back(0.15 + 0.75 * std::fabs(std::sin(t * 19.0)) * (0.6 + 0.4 * std::sin(t * 3.0)));
  }
  return out;
}

bool inked(VelkiraColor c, VelkiraColor background) {
  return c.value != background.value;
}

TEST_F(AudioWaveformTest, BarsStandWhereTheLevelsSay) {
  UiWindow window(420, 56);
  Gtk::Box box;
  AudioWaveform wave(56);
  box.pack_start(wave, true, true);
  // Loud, silent, half: bars at x = 1.5, 6.5 and 11.5.
  wave.setLevels({1.0, 0.0, 0.5}, false);
  window.show(box);
  ASSERT_EQ(wave.get_allocated_width(), 420);
  auto shot = render(wave);
  const VelkiraColor background = pixelAt(shot, 300, 5);
  const VelkiraColor bar = pixelAt(shot, 1, 28);
  EXPECT_TRUE(inked(bar, background));
  EXPECT_TRUE(inked(pixelAt(shot, 1, 4), background));    // full scale nearly fills it
  EXPECT_FALSE(inked(pixelAt(shot, 6, 20), background));  // silence: only a dot
  EXPECT_TRUE(inked(pixelAt(shot, 11, 20), background));  // half
  EXPECT_FALSE(inked(pixelAt(shot, 11, 8), background));
  EXPECT_FALSE(inked(pixelAt(shot, 3, 40), background));   // between bars
  EXPECT_TRUE(inked(pixelAt(shot, 300, 28), background));  // the centre line runs on
  EXPECT_NE(pixelAt(shot, 300, 28).value, bar.value);      // in its own colour
}

TEST_F(AudioWaveformTest, RendersAnEnvelopeAndALiveRecording) {
  UiWindow window(640, 160);
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 24);
  column.set_margin_start(16);
  column.set_margin_end(16);
  column.set_margin_top(12);
  AudioWaveform envelope(56), live(56);
  envelope.setLevels(speech(160), false);
  live.setLevels(speech(600), true);
  column.pack_start(envelope, false, false);
  column.pack_start(live, false, false);
  window.show(column);
  writePng(window.window(), "audio_waveform");
}

}  // namespace
}  // namespace tavrin
