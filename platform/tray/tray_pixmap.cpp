#include "platform/tray/tray_pixmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace platform {

std::optional<TrayPixmap> loadTrayPixmap(const std::string& path) {
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  if (!loaded) return std::nullopt;
  GdkPixbuf* pixbuf = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);
  g_object_unref(loaded);
  if (!pixbuf) return std::nullopt;
  TrayPixmap out;
  out.width = gdk_pixbuf_get_width(pixbuf);
  out.height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  out.argb.reserve(static_cast<size_t>(out.width) * out.height * 4);
  // RGBA rows in, ARGB words in network byte order out.
  for (int y = 0; y < out.height; ++y) {
    const guchar* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < out.width; ++x) {
      const guchar* p = row + x * 4;
      out.argb.insert(out.argb.end(), {p[3], p[0], p[1], p[2]});
    }
  }
  g_object_unref(pixbuf);
  return out;
}

}  // namespace platform
