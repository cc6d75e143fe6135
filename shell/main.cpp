// tavrin_connect: starts the GTK application; its exit status is the program's.
#include "shell/my_application.h"

int main(int argc, char** argv) {
  MyApplication* app = my_application_new();
  int status = g_application_run(G_APPLICATION(app), argc, argv);
  if (status == 0) status = my_application_get_exit_status(app);
  g_object_unref(app);
  return status;
}
