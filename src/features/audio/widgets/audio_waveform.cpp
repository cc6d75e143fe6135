#include "src/features/audio/widgets/audio_waveform.h"

#include <gtkmm/stylecontext.h>

#include <utility>

#include "src/features/audio/presentation/waveform_bars.h"

namespace tavrin {
namespace {

Gdk::RGBA themeColor(const Glib::RefPtr<Gtk::StyleContext>& context, const char* name,
                     const char* fallback) {
  Gdk::RGBA c;
  if (!context->lookup_color(name, c)) c.set(fallback);
  return c;
}

}  // namespace

AudioWaveform::AudioWaveform(int height) {
  set_size_request(-1, height);
  set_hexpand(true);
  set_vexpand(false);
}

void AudioWaveform::setLevels(std::vector<double> levels, bool live) {
  if (levels == levels_ && live == live_) return;
  levels_ = std::move(levels);
  live_ = live;
  queue_draw();
}

bool AudioWaveform::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  auto context = get_style_context();
  const Gdk::RGBA line = themeColor(context, "velkira_outline_variant", "#c4c6cf");
  const Gdk::RGBA bar = themeColor(context, "velkira_primary", "#3d6fb4");

  cr->set_line_width(1);
  cr->set_source_rgba(line.get_red(), line.get_green(), line.get_blue(), line.get_alpha());
  cr->move_to(0, h / 2);
  cr->line_to(w, h / 2);
  cr->stroke();

  const std::vector<double> bars = waveformBars(levels_, live_, w);
  if (bars.empty()) return true;
  cr->set_line_width(kWaveformBarStroke);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_source_rgba(bar.get_red(), bar.get_green(), bar.get_blue(), bar.get_alpha());
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double x = kWaveformBarPitch * static_cast<double>(i) + kWaveformBarOffset;
    const double half = waveformBarHalf(bars[i], h);
    cr->move_to(x, h / 2 - half);
    cr->line_to(x, h / 2 + half);
  }
  cr->stroke();
  return true;
}

}  // namespace tavrin
