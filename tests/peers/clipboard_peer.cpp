// A program that holds the desktop's clipboard, as an editor the operator
// copied from does: it puts the whole of the file given on the clipboard as
// plain text, says so on its output, and serves it to whoever pastes until
// SIGTERM. Tests paste from it into the real program, across the X server.
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <csignal>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: clipboard_peer FILE\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "clipboard_peer: no display\n");
    return 2;
  }
  gchar* text = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  if (!g_file_get_contents(argv[1], &text, &length, &error)) {
    std::fprintf(stderr, "clipboard_peer: %s\n", error->message);
    g_error_free(error);
    return 1;
  }
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text, static_cast<gint>(length));
  g_free(text);
  gdk_display_sync(gdk_display_get_default());
  std::printf("clipboard_peer: holds %zu bytes\n", static_cast<std::size_t>(length));
  std::fflush(stdout);
  g_unix_signal_add(
      SIGTERM,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  return 0;
}
