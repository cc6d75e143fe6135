// A stand-in for libtavrin_app.so. The program (or a test's view) loads it and
// calls tavrin_app_entry; TAVRIN_FAKE_APP_SCENARIO picks what it does:
//   echo     answers "test/echo" with its entry arguments and hands over a root
//   window   hands over a root, reports the shown window, then closes it
//   channel  walks the window channel's table, closing the window in between
//   exit     hands over a root, sets an exit handler that takes 300 ms, reports
//            "ready" once shown; the test then closes the window or signals
//   fail     runs the real start-up with a framework step that fails, reports
//            the dialog and the diagnostic log, then dismisses the dialog
// Lines "key=value" go to the file named by TAVRIN_FAKE_APP_REPORT.
#include <gtk/gtk.h>
#include <gtkmm/container.h>
#include <gtkmm/label.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/async/clock.h"
#include "platform/async/task.h"
#include "platform/channel/method_channel.h"
#include "platform/view/app_binding.h"
#include "platform/view/app_host.h"
#include "src/app_entry.h"
#include "src/features/diagnostics/data/diagnostic_log.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void report(const std::string& key, const std::string& value) {
  const std::string path = env("TAVRIN_FAKE_APP_REPORT");
  if (path.empty()) return;
  std::ofstream out(path, std::ios::app);
  out << key << "=" << value << "\n";
}

const char* kind(const platform::MethodResponse& r) {
  if (r.isSuccess()) return r.result().isNull() ? "success-null" : "success-value";
  if (r.isError()) return "error";
  return "not-implemented";
}

GtkWidget* toplevelOf(platform::AppHost* host) {
  auto* view = dynamic_cast<Gtk::Widget*>(host);
  return view ? gtk_widget_get_toplevel(GTK_WIDGET(view->gobj())) : nullptr;
}

platform::Task<bool> waitFor(std::function<bool()> pred, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (pred()) co_return true;
    co_await platform::delay(20);
  }
  co_return pred();
}

std::string titlebarKind(GtkWindow* window) {
  GtkWidget* bar = gtk_window_get_titlebar(window);
  if (!bar) return "none";
  if (!GTK_IS_HEADER_BAR(bar)) return "other";
  const char* title = gtk_header_bar_get_title(GTK_HEADER_BAR(bar));
  return std::string("headerbar:") + (title ? title : "") + ":" +
         (gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(bar)) ? "close" : "noclose");
}

Gtk::Widget* makeRoot() {
  return Gtk::make_managed<Gtk::Label>("raíz de prueba");
}

platform::Task<void> windowScenario(platform::AppHost* host) {
  GtkWidget* top = toplevelOf(host);
  report("visible_at_entry", gtk_widget_get_visible(top) ? "1" : "0");
  Gtk::Widget* root = makeRoot();
  host->setRoot(root);
  const bool shown = co_await waitFor([top] { return gtk_widget_get_mapped(top); }, 5000);
  report("shown", shown ? "1" : "0");
  GtkWindow* window = GTK_WINDOW(top);
  const char* title = gtk_window_get_title(window);
  report("title", title ? title : "(none)");
  report("titlebar", titlebarKind(window));
  int w = 0, h = 0;
  gtk_window_get_default_size(window, &w, &h);
  report("default_size", std::to_string(w) + "x" + std::to_string(h));
  report("icon", gtk_window_get_icon(window) ? "yes" : "no");
  report("root_in_view",
         static_cast<Gtk::Widget*>(root->get_parent()) == dynamic_cast<Gtk::Widget*>(host) ? "yes"
                                                                                           : "no");
  report("closing", "1");
  gtk_window_close(window);
}

platform::Task<void> channelScenario(platform::AppHost* host) {
  GtkWidget* top = toplevelOf(host);
  host->setRoot(makeRoot());
  co_await waitFor([top] { return gtk_widget_get_mapped(top); }, 5000);
  platform::MethodChannel channel(host->messenger(), "tavrin/window");

  auto r = co_await channel.invokeMethod("setCloseToTray", true);
  report("setCloseToTray(true)", kind(r));
  gtk_window_close(GTK_WINDOW(top));
  const bool hidden = co_await waitFor([top] { return !gtk_widget_get_visible(top); }, 3000);
  report("hidden_after_close", hidden ? "1" : "0");

  report("setCloseToTray(1)", kind(co_await channel.invokeMethod("setCloseToTray", 1)));
  report("setCloseToTray(\"true\")", kind(co_await channel.invokeMethod("setCloseToTray", "true")));
  report("setCloseToTray()", kind(co_await channel.invokeMethod("setCloseToTray")));
  report("showWindow", kind(co_await channel.invokeMethod("showWindow")));
  report("setMinimizeToTray(true)", kind(co_await channel.invokeMethod("setMinimizeToTray", true)));

  gtk_widget_show(top);
  co_await waitFor([top] { return gtk_widget_get_mapped(top); }, 5000);
  gtk_window_close(GTK_WINDOW(top));
  const bool hiddenAgain = co_await waitFor([top] { return !gtk_widget_get_visible(top); }, 3000);
  report("hidden_after_second_close", hiddenAgain ? "1" : "0");

  report("setCloseToTray(false)", kind(co_await channel.invokeMethod("setCloseToTray", false)));
  gtk_widget_show(top);
  co_await waitFor([top] { return gtk_widget_get_mapped(top); }, 5000);
  report("closing", "1");
  gtk_window_close(GTK_WINDOW(top));
}

platform::Task<void> brokenFramework() {
  co_await platform::delay(10);
  throw std::runtime_error("La configuración no se pudo leer");
}

GtkWidget* findMessageDialog() {
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// Every button label under the widget, depth first.
void reportButtons(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget)) {
    const char* label = gtk_button_get_label(GTK_BUTTON(widget));
    report("dialog_button", label ? label : "");
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { reportButtons(child); }, nullptr);
  }
}

platform::Task<void> failScenario(platform::AppHost* host) {
  GtkWidget* top = toplevelOf(host);
  platform::AppBinding::attach(host);
  tavrin::AppEntrySteps steps;
  steps.startFramework = [] { return brokenFramework(); };
  steps.buildRoot = [] { return makeRoot(); };
  co_await tavrin::runAppEntry(std::move(steps));

  const bool dialogShown = co_await waitFor([] { return findMessageDialog() != nullptr; }, 5000);
  report("dialog", dialogShown ? "1" : "0");
  report("main_window_visible", gtk_widget_get_visible(top) ? "1" : "0");
  if (GtkWidget* dialog = findMessageDialog()) {
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
    report("dialog_text", text ? text : "");
    report("dialog_secondary", secondary ? secondary : "");
    reportButtons(dialog);
    g_free(text);
    g_free(secondary);
  }
  const auto entries = tavrin::DiagnosticLog::instance().entries();
  if (!entries.empty())
    report("first_entry", "[" + entries.front().tag + "] " + entries.front().message);
  for (const auto& e : entries) {
    if (e.tag == "Error") report("error_entry", e.message);
  }
  report("closing", "1");
  if (GtkWidget* dialog = findMessageDialog())
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
}

platform::Task<void> slowExit() {
  report("exit_requested", "1");
  co_await platform::delay(300);
  report("exit_prepared", "1");
}

platform::Task<void> exitScenario(platform::AppHost* host) {
  GtkWidget* top = toplevelOf(host);
  platform::AppBinding::setExitRequestHandler([] { return slowExit(); });
  host->setRoot(makeRoot());
  const bool shown = co_await waitFor([top] { return gtk_widget_get_mapped(top); }, 5000);
  report("ready", shown ? "1" : "0");
}

void echoScenario(platform::AppHost* host) {
  static platform::MethodChannel* channel = nullptr;
  delete channel;
  channel = new platform::MethodChannel(host->messenger(), "test/echo");
  std::vector<std::string> args = host->entryArguments();
  channel->setMethodCallHandler(
      [args](const platform::MethodCall& call, platform::MethodResult result) {
        if (call.method != "args") return result.notImplemented();
        platform::ChannelList list;
        for (const auto& a : args) list.emplace_back(a);
        result.success(std::move(list));
      });
  host->setRoot(makeRoot());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void tavrin_app_entry(platform::AppHost* host) {
  const std::string scenario = env("TAVRIN_FAKE_APP_SCENARIO");
  std::string args;
  for (const auto& a : host->entryArguments()) args += (args.empty() ? "" : "|") + a;
  report("scenario", scenario);
  report("args", std::to_string(host->entryArguments().size()) + ":" + args);
  if (scenario == "echo") {
    echoScenario(host);
  } else if (scenario == "exit") {
    platform::detach(exitScenario(host));
  } else if (scenario == "window") {
    platform::detach(windowScenario(host));
  } else if (scenario == "channel") {
    platform::detach(channelScenario(host));
  } else if (scenario == "fail") {
    platform::detach(failScenario(host));
  } else {
    host->reportStartupFailure("Escenario de prueba desconocido: " + scenario);
  }
}
