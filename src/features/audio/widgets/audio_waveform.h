#pragma once
// AudioWaveform: a row of vertical bars, one per level, over a thin centre
// line; the envelope of a recorded sound or the levels of a running
// recording (live), which scroll as they grow. It takes the whole width it is
// given and a fixed height. Colours come from the theme: the centre line in
// the outline-variant colour, the bars in the primary colour.
#include <gtkmm/drawingarea.h>

#include <vector>

namespace tavrin {

class AudioWaveform : public Gtk::DrawingArea {
 public:
  explicit AudioWaveform(int height = 56);

  // Redraws only when the levels or the live flag changed.
  void setLevels(std::vector<double> levels, bool live);
  const std::vector<double>& levels() const { return levels_; }
  bool live() const { return live_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<double> levels_;
  bool live_ = false;
};

}  // namespace tavrin
