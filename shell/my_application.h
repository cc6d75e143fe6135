#pragma once
// The program's GTK application: one main window hosting the view that runs
// the application library, the window channel "tavrin/window" and the
// close-to-tray rule.
#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The reverse-domain identifier, used as application id and program name.
inline constexpr const char kApplicationId[] = "com.tavrin.diduzav";

MyApplication* my_application_new();

// 1 once the application library reported that it could not start, else 0.
int my_application_get_exit_status(MyApplication* self);
