// tavrin_connect: starts the GTK application; its exit status is the program's.
#include <glib.h>

#include "shell/my_application.h"

int main(int argc, char** argv) {
  // Nothing in the program draws with OpenGL, yet GDK probes it at start and
  // maps the GL driver (with Mesa's software driver, tens of MiB of LLVM).
  // A value the user set wins.
  g_setenv("GDK_GL", "disable", FALSE);
  MyApplication* app = my_application_new();
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  if (status == 0) status = my_application_get_exit_status(app);
  g_object_unref(app);
  return status;
}
