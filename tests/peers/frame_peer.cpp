// A program that shows the window's frame alone (the sample frame of the ui
// tests) in a window of the size given (default 1920 x 1080), for tests that
// drive a real process through the accessibility tree. Ends when its window
// is closed or on SIGTERM.
#include <glib-unix.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>

#include "platform/state/container.h"
#include "tests/support/ui/sample_frame.h"
#include "tests/support/ui/ui_env.h"

int main(int argc, char** argv) {
  const int width = argc > 1 ? std::atoi(argv[1]) : 1920;
  const int height = argc > 2 ? std::atoi(argv[2]) : 1080;
  if (!testing_support::ensureUi()) {
    std::fprintf(stderr, "frame_peer: no display\n");
    return 2;
  }
  {
    platform::state::Container container;
    Gtk::Window window;
    window.set_title("Tavrin Diduzav");
    window.set_default_size(width, height);
    testing_support::SampleFrame frame(container);
    window.add(frame.shell());
    window.signal_hide().connect([] { gtk_main_quit(); });
    g_unix_signal_add(
        SIGTERM,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    window.show_all();
    std::printf("frame_peer: shown\n");
    std::fflush(stdout);
    gtk_main();
    window.remove();
  }
  return 0;
}
