// Exporting the report through the program's own save dialog: the file-chooser
// plug-in of the view, reached over its channel, as the running program does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/plugin_registrar.h"
#include "platform/plugins/file_chooser_plugin.h"
#include "platform/view/app_binding.h"
#include "src/features/diagnostics/presentation/diagnostic_actions.h"
#include "tests/features/diagnostics/presentation/health_checks_fixture.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/ui/ui_env.h"
#include "tests/support/ui/ui_find.h"
#include "tests/support/ui/ui_layout_check.h"
#include "tests/support/ui/ui_window.h"

using ::testing::MatchesRegex;
using ::testing::StartsWith;
using testing_support::awaitTask;
using testing_support::runUntil;

namespace tavrin {
namespace {

class Host : public platform::AppHost {
 public:
  explicit Host(std::string assets) : assets_(std::move(assets)) {}
  const std::vector<std::string>& entryArguments() const override { return arguments_; }
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  std::string assetsPath() const override { return assets_; }
  void setRoot(Gtk::Widget*) override {}
  void reportStartupFailure(const std::string&) override {}

 private:
  std::vector<std::string> arguments_;
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
  std::string assets_;
};

class Registrar : public platform::PluginRegistrar {
 public:
  explicit Registrar(std::shared_ptr<platform::BinaryMessenger> messenger)
      : messenger_(std::move(messenger)) {}
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  Gtk::Widget* view() override { return nullptr; }
  void addPlugin(std::unique_ptr<platform::Plugin> plugin) override {
    plugins.push_back(std::move(plugin));
  }
  std::vector<std::unique_ptr<platform::Plugin>> plugins;

 private:
  std::shared_ptr<platform::BinaryMessenger> messenger_;
};

GtkFileChooser* openDialog() {
  GtkFileChooser* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      found = GTK_FILE_CHOOSER(l->data);
    }
  }
  g_list_free(all);
  return found;
}

std::string currentName(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_current_name(chooser);
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

std::string filenameOf(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

class ExportThroughThePlugin : public ::testing::Test, public diagnostics_test::HealthFixture {
 protected:
  void SetUp() override {
    setenv("GTK_USE_PORTAL", "0", 1);
    ASSERT_TRUE(testing_support::ensureUi()) << "no display (run under xvfb-run)";
  }
  void TearDown() override { platform::AppBinding::detach(&host); }

  testing_support::TempDir files;
  Host host{files.path()};
};

}  // namespace

TEST_F(ExportThroughThePlugin, TheDialogSuggestsTheNameFiltersTextAndTheReportIsWrittenThere) {
  platform::AppBinding::attach(&host);
  platform::AppBinding::ensureInitialized();
  Registrar registrar(host.messenger());
  platform::FileChooserPlugin::registerWithRegistrar(registrar);

  auto task = exportDiagnostics(container);
  ASSERT_TRUE(runUntil([] { return openDialog() != nullptr; }));
  GtkFileChooser* dialog = openDialog();
  EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_SAVE);
  const std::string name = currentName(dialog);
  EXPECT_THAT(name, MatchesRegex("tavrin-connect-diagnostico-[0-9]{8}-[0-9]{4}\\.txt"));
  {
    // What the program gives the dialog (its title, its buttons) in Spanish,
    // named and whole; the file browser inside is GTK's own widget, whose
    // sidebar rows animate open and whose path bar slides its buttons.
    using testing_support::LayoutAllowance;
    using testing_support::LayoutFaultKind;
    const char* const gtks = "GTK's own file browser, not laid out by the program";
    LayoutAllowance cut(LayoutFaultKind::clippedText, "GtkFileChooserWidget", gtks);
    LayoutAllowance unnamed(LayoutFaultKind::unnamed, "GtkFileChooserWidget", gtks);
    LayoutAllowance overlap(LayoutFaultKind::overlap, "GtkFileChooserWidget", gtks);
    testing_support::settle(*Glib::wrap(GTK_WIDGET(dialog)));
    EXPECT_TRUE(testing_support::layoutIsClean(*Glib::wrap(GTK_WIDGET(dialog))));
    EXPECT_NE(testing_support::findByName(*Glib::wrap(GTK_WIDGET(dialog)), "Cancelar"), nullptr);
  }
  GtkFileFilter* filter = gtk_file_chooser_get_filter(dialog);
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Texto");

  gtk_file_chooser_set_current_folder(dialog, files.path().c_str());
  const std::string expected = files.file(name);
  ASSERT_TRUE(runUntil([&] { return filenameOf(dialog) == expected; }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  const DiagnosticExportOutcome outcome = awaitTask(task);
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::saved);
  EXPECT_EQ(outcome.path, expected);
  std::ifstream in(expected);
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_THAT(saved, StartsWith("Tavrin Diduzav: log de diagnóstico\n"));

  // Cancelled: nothing saved, nothing said.
  auto again = exportDiagnostics(container);
  ASSERT_TRUE(runUntil([] { return openDialog() != nullptr; }));
  gtk_dialog_response(GTK_DIALOG(openDialog()), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(awaitTask(again).kind, DiagnosticExportOutcome::Kind::cancelled);
}

TEST_F(ExportThroughThePlugin, WithoutTheViewThereIsNoDialogAndTheOperatorIsTold) {
  const DiagnosticExportOutcome outcome = awaitTask(exportDiagnostics(container));
  EXPECT_EQ(outcome.kind, DiagnosticExportOutcome::Kind::failed);
  EXPECT_EQ(outcome.message, "No se pudo exportar: no hay diálogo para elegir el archivo");
}

}  // namespace tavrin
