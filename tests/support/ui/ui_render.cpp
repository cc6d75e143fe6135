#include "tests/support/ui/ui_render.h"
#include "tests/support/test_paths.h"

#include <cairomm/context.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_layout_check.h"
#include "tests/support/ui/ui_window.h"

namespace testing_support {

namespace {

// Waits for the window's next paint: by then every pending layout is done.
void waitForPaint(Gtk::Widget& widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget.gobj());
  if (!gtk_widget_get_mapped(top)) return;
  bool painted = false;
  gulong id = g_signal_connect_after(
      top, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return FALSE;
      }),
      &painted);
  gtk_widget_queue_draw(top);
  runUntil([&] { return painted; }, 2000);
  g_signal_handler_disconnect(top, id);
}

}  // namespace

Cairo::RefPtr<Cairo::ImageSurface> render(Gtk::Widget& widget) {
  settle(widget);
  waitForPaint(widget);
  // An idle handler run with the paint may have queued a layout (a sheet's
  // cap redone for a new window height): drawn before it, GTK refuses.
  settle(widget);
  int w = std::max(1, widget.get_allocated_width());
  int h = std::max(1, widget.get_allocated_height());
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
  return surface;
}

VelkiraColor pixelAt(const Cairo::RefPtr<Cairo::ImageSurface>& surface, int x, int y) {
  if (x < 0 || y < 0 || x >= surface->get_width() || y >= surface->get_height()) {
    return velkira_colors::kTransparent;
  }
  const unsigned char* row = surface->get_data() + y * surface->get_stride();
  uint32_t premultiplied = reinterpret_cast<const uint32_t*>(row)[x];
  int a = (premultiplied >> 24) & 0xFF;
  auto un = [a](uint32_t c) { return a == 0 ? 0 : static_cast<int>((c * 255 + a / 2) / a); };
  return VelkiraColor::fromArgb(a, un((premultiplied >> 16) & 0xFF),
                                un((premultiplied >> 8) & 0xFF), un(premultiplied & 0xFF));
}

double contrastRatio(VelkiraColor a, VelkiraColor b) {
  auto channel = [](int v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  auto luminance = [&](VelkiraColor c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  };
  double la = luminance(a), lb = luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

double strongestContrast(Gtk::Widget& widget, int margin) {
  Gtk::Widget* top = widget.get_toplevel();
  auto picture = render(*top);
  int x0 = 0, y0 = 0;
  widget.translate_coordinates(*top, 0, 0, x0, y0);
  const VelkiraColor back = pixelAt(picture, x0 + 4, y0 + 4);
  double best = 1;
  for (int y = margin; y < widget.get_allocated_height() - margin; ++y) {
    for (int x = margin; x < widget.get_allocated_width() - margin; ++x) {
      best = std::max(best, contrastRatio(pixelAt(picture, x0 + x, y0 + y), back));
    }
  }
  return best;
}

std::string artifactPath(const std::string& name) {
  std::filesystem::path dir =
      std::filesystem::path(testing_support::binaryDir()) / "test-artifacts";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::string writePng(Gtk::Widget& widget, const std::string& name) {
  std::string path = artifactPath(name + ".png");
  render(widget)->write_to_png(path);
  // A picture is for a person; what a person would find mechanically fails
  // the test here, at every picture.
  EXPECT_TRUE(layoutIsClean(widget)) << "in the picture " << path;
  return path;
}

}  // namespace testing_support
