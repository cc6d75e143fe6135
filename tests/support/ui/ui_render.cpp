#include "tests/support/ui/ui_render.h"
#include "tests/support/test_paths.h"

#include <cairomm/context.h>
#include <gtk/gtk.h>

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
