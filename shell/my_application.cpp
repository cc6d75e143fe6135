#include "shell/my_application.h"

#include <gdkmm/rgba.h>
#include <glib-unix.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/channel/method_channel.h"
#include "platform/channel/standard_method_codec.h"
#include "platform/view/project.h"
#include "platform/view/view.h"
#include "shell/generated_plugin_registrant.h"

// Xlib's macros clash with gtkmm: it comes after every gtkmm header.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

constexpr const char kWindowTitle[] = "Tavrin Diduzav";
constexpr const char kWindowChannel[] = "tavrin/window";

}  // namespace

struct _MyApplication {
  GtkApplication parent_instance;
  // The command line after the program name, handed to the application's entry.
  char** entry_arguments;
  platform::MethodChannel* window_channel;
  // While TRUE a close request hides the window instead of closing it.
  gboolean close_to_tray;
  // Set to 1 when the application library could not start.
  int exit_status;
  // The view in the main window; it asks the application before the program ends.
  platform::View* view;
  guint sigterm_source;
  guint sigint_source;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

// Every way out of the program comes here: the window's close button (with
// close-to-tray off), SIGTERM (a logout, kill) and SIGINT. The application
// first does what it must (un-register every line, within its own time
// bound); then every window goes, the application's run returns and the
// process ends normally, so the database worker drains what is queued.
static void end_windows(MyApplication* self) {
  GList* windows = g_list_copy(gtk_application_get_windows(GTK_APPLICATION(self)));
  for (GList* w = windows; w != nullptr; w = w->next) gtk_widget_destroy(GTK_WIDGET(w->data));
  g_list_free(windows);
}

static void request_exit(MyApplication* self) {
  if (self->view == nullptr) {
    end_windows(self);
    return;
  }
  g_object_ref(self);
  self->view->requestExit([self] {
    end_windows(self);
    g_object_unref(self);
  });
}

static gboolean delete_event_cb(GtkWidget* window, GdkEvent*, gpointer user_data) {
  MyApplication* self = MY_APPLICATION(user_data);
  if (self->close_to_tray) {
    gtk_widget_hide(window);
    return TRUE;
  }
  request_exit(self);
  return TRUE;  // the window goes once the application is ready
}

static gboolean exit_signal_cb(gpointer user_data) {
  request_exit(MY_APPLICATION(user_data));
  return G_SOURCE_CONTINUE;
}

static void view_destroyed_cb(gpointer user_data) {
  MY_APPLICATION(user_data)->view = nullptr;
}

// The only place where the main window becomes visible: once the application
// has its first frame, so the operator never sees an empty window.
static void first_frame_cb(MyApplication*, platform::View* view) {
  gtk_widget_show(gtk_widget_get_toplevel(GTK_WIDGET(view->gobj())));
}

static void startup_failed_response_cb(GtkDialog* dialog, gint, gpointer main_window) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // With its last window gone the application's run returns.
  gtk_widget_destroy(GTK_WIDGET(main_window));
}

// The application could not start: no frame will ever come. Say so plainly
// and end with status 1 instead of living on with nothing on screen.
static void startup_failed_cb(MyApplication* self, platform::View* view,
                              const std::string& message) {
  self->exit_status = 1;
  GtkWidget* main_window = gtk_widget_get_toplevel(GTK_WIDGET(view->gobj()));
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_NONE, "No se pudo iniciar Tavrin Diduzav");
  // Our own label: GTK's stock "Close" follows the desktop's locale, and every
  // text of the program is Spanish.
  gtk_dialog_add_button(GTK_DIALOG(dialog), "Cerrar", GTK_RESPONSE_CLOSE);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kWindowTitle);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_application(GTK_WINDOW(dialog), GTK_APPLICATION(self));
  g_signal_connect(dialog, "response", G_CALLBACK(startup_failed_response_cb), main_window);
  gtk_widget_show(dialog);
}

static void window_method_cb(MyApplication* self, const platform::MethodCall& call,
                             platform::MethodResult result) {
  if (call.method == "setCloseToTray") {
    if (const bool* value = call.arguments.getIf<bool>()) {
      self->close_to_tray = *value ? TRUE : FALSE;
      result.success();
      return;
    }
  }
  // Never an error: the application reads "not implemented" as false and does
  // the work itself.
  result.notImplemented();
}

static gboolean use_header_bar(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
  GdkScreen* screen = gtk_window_get_screen(window);
  if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
    const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
    if (g_strcmp0(wm_name, "GNOME Shell") != 0) return FALSE;
  }
#else
  (void)window;
#endif
  return TRUE;
}

static void set_icon(GtkWindow* window) {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe == nullptr) return;
  gchar* dir = g_path_get_dirname(exe);
  gchar* icon = g_build_filename(dir, "data", platform::kAssetFolderName, "assets", "icons",
                                 "app_icon.png", nullptr);
  gtk_window_set_icon_from_file(window, icon, nullptr);  // no icon is no trouble
  g_free(icon);
  g_free(dir);
  g_free(exe);
}

static void my_application_activate(GApplication* application) {
  MyApplication* self = MY_APPLICATION(application);
  platform::View::initToolkit();

  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
  g_signal_connect(window, "delete-event", G_CALLBACK(delete_event_cb), self);

  if (use_header_bar(window)) {
    GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
    gtk_widget_show(GTK_WIDGET(header_bar));
    gtk_header_bar_set_title(header_bar, kWindowTitle);
    gtk_header_bar_set_show_close_button(header_bar, TRUE);
    gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
  } else {
    gtk_window_set_title(window, kWindowTitle);
  }

  gtk_window_set_default_size(window, 1280, 720);
  set_icon(window);

  std::vector<std::string> arguments;
  for (char** arg = self->entry_arguments; arg != nullptr && *arg != nullptr; ++arg)
    arguments.emplace_back(*arg);
  auto project = platform::Project::create();
  project->setEntryArguments(std::move(arguments));
  auto* view = Gtk::make_managed<platform::View>(project);
  project.reset();  // the view keeps it
  self->view = view;
  view->add_destroy_notify_callback(self, [](void* data) -> void* {
    view_destroyed_cb(data);
    return nullptr;
  });

  view->setBackgroundColor(Gdk::RGBA("#000000"));
  view->show();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view->gobj()));

  view->signal_first_frame().connect([self, view] { first_frame_cb(self, view); });
  view->signal_startup_failed().connect(
      [self, view](const std::string& message) { startup_failed_cb(self, view, message); });
  // The application's own quit ("Salir" in the tray): the exit a closed window
  // makes, also while close-to-tray would only hide it.
  view->signal_exit_requested().connect([self] { request_exit(self); });

  gtk_widget_realize(GTK_WIDGET(view->gobj()));
  fl_register_plugins(view);

  auto codec = platform::StandardMethodCodec::create();
  self->window_channel = new platform::MethodChannel(view->messenger(), kWindowChannel, codec);
  self->window_channel->setMethodCallHandler(
      [self](const platform::MethodCall& call, platform::MethodResult result) {
        window_method_cb(self, call, std::move(result));
      });
  codec.reset();

  gtk_widget_grab_focus(GTK_WIDGET(view->gobj()));

  if (self->sigterm_source == 0) {
    self->sigterm_source = g_unix_signal_add(SIGTERM, exit_signal_cb, self);
    self->sigint_source = g_unix_signal_add(SIGINT, exit_signal_cb, self);
  }
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
  MyApplication* self = MY_APPLICATION(application);
  // Everything after the program name goes to the application's entry.
  g_strfreev(self->entry_arguments);
  self->entry_arguments = g_strdupv(*arguments + 1);

  GError* error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    g_warning("Failed to register: %s", error->message);
    g_error_free(error);
    *exit_status = 1;
    return TRUE;
  }

  g_application_activate(application);
  *exit_status = 0;
  return TRUE;
}

static void my_application_startup(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
  G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
  MyApplication* self = MY_APPLICATION(object);
  g_clear_pointer(&self->entry_arguments, g_strfreev);
  delete self->window_channel;
  self->window_channel = nullptr;
  if (self->sigterm_source != 0) g_source_remove(self->sigterm_source);
  if (self->sigint_source != 0) g_source_remove(self->sigint_source);
  self->sigterm_source = self->sigint_source = 0;
  G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
  G_APPLICATION_CLASS(klass)->startup = my_application_startup;
  G_APPLICATION_CLASS(klass)->activate = my_application_activate;
  G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
  G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
  G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {
  self->entry_arguments = nullptr;
  self->window_channel = nullptr;
  self->close_to_tray = FALSE;
  self->exit_status = 0;
  self->view = nullptr;
  self->sigterm_source = 0;
  self->sigint_source = 0;
}

MyApplication* my_application_new() {
  g_set_prgname(kApplicationId);
  return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kApplicationId,
                                     "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}

int my_application_get_exit_status(MyApplication* self) {
  return self->exit_status;
}
