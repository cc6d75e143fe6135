/*
 * Drives the file chooser channel from end to end against real GTK dialogs: a method call goes in
 * through the messenger, the test finds the resulting dialog among the toplevel windows, answers
 * it as a user would and then awaits the response. The calls are asynchronous, so a test that
 * expects a dialog runs the loop until one is visible before touching it. The temporary home is
 * shared by the suite, while each test has its own registrar, channel and folder of files.
 */
#include "platform/plugins/file_chooser_plugin.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <fstream>

#include "platform/channel/binary_messenger.h"
#include "platform/view/view.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"

using platform::ChannelList;
using platform::ChannelMap;
using platform::ChannelValue;
using platform::MethodChannel;
using platform::MethodResponse;
using testing_support::runUntil;

namespace {

// Keeps the plugins it is given alive as long as the fixture, and hands out one messenger, so the
// plugin and the test's channel talk over the same one. With a null view, dialogs have no parent
// widget to take from here.
class TestRegistrar : public platform::PluginRegistrar {
 public:
  std::shared_ptr<platform::BinaryMessenger> messenger() override { return messenger_; }
  Gtk::Widget* view() override { return nullptr; }
  void addPlugin(std::unique_ptr<platform::Plugin> plugin) override {
    plugins.push_back(std::move(plugin));
  }
  std::vector<std::unique_ptr<platform::Plugin>> plugins;

 private:
  std::shared_ptr<platform::BinaryMessenger> messenger_ = platform::BinaryMessenger::create();
};

// Searches GTK's own window list, since the test gets no handle on the dialog the plugin builds. A
// hidden chooser does not count, and if several are visible the last in the list wins. Returns
// null when there is none, which the tests also use to see that a dialog has gone.
GtkFileChooser* openDialog() {
  GtkFileChooser* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l; l = l->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      found = GTK_FILE_CHOOSER(l->data);
    }
  }
  // The caller owns the list but not the windows in it, so only the list is freed.
  g_list_free(all);
  return found;
}

// GTK returns a new string, or null while nothing is selected. Null becomes an empty string, so
// that polling loops can compare the result at any moment.
std::string filenameOf(GtkFileChooser* chooser) {
  gchar* name = gtk_file_chooser_get_filename(chooser);
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

bool filterAccepts(GtkFileFilter* filter, const char* displayName) {
  GtkFileFilterInfo info{};
  // A filter only applies rules whose fields are flagged here. No MIME type is supplied, so a
  // match has to come from the name.
  info.contains = GtkFileFilterFlags(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_FILENAME);
  info.display_name = displayName;
  info.filename = displayName;
  return gtk_file_filter_filter(filter, &info);
}

// The extension is given only in lower case, which makes "grabacion.WAV" a test of matching
// without regard to case.
const ChannelValue wavGroups =
    ChannelMap{{"acceptedTypeGroups",
                ChannelList{ChannelMap{{"label", "Audio WAV"},
                                       {"extensions", ChannelList{"wav"}},
                                       {"mimeTypes", ChannelList{"audio/wav", "audio/x-wav"}}}}}};

struct FileChooserTest : ::testing::Test {
  static void SetUpTestSuite() {
    home = new testing_support::TempDir();
    // These must be in place before GTK starts, because GLib keeps the home and data directories
    // it finds on first use. Turning the portal off keeps the dialog in this process, where
    // openDialog can see it.
    setenv("HOME", home->path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home->path() + "/data").c_str(), 1);
    setenv("GTK_USE_PORTAL", "0", 1);
    gtk_init(nullptr, nullptr);
    platform::View::initToolkit();
  }
  static void TearDownTestSuite() {
    delete home;
    home = nullptr;
  }

  FileChooserTest() {
    platform::FileChooserPlugin::registerWithRegistrar(registrar);
    channel = std::make_unique<MethodChannel>(registrar.messenger(), "tavrin/file_chooser");
    // Each temporary stream closes at the end of its statement, so both files are complete on disk
    // before a dialog lists the folder.
    std::ofstream(files.file("grabacion.WAV")) << "RIFF";
    std::ofstream(files.file("notas.txt")) << "hola";
  }

  static testing_support::TempDir* home;
  TestRegistrar registrar;
  std::unique_ptr<MethodChannel> channel;
  testing_support::TempDir files;
};
testing_support::TempDir* FileChooserTest::home = nullptr;

}  // namespace

TEST_F(FileChooserTest, OpenOneFileThroughATypeFilter) {
  auto task = channel->invokeMethod("openFile", wavGroups);
  ASSERT_TRUE(runUntil([] { return openDialog() != nullptr; }));
  GtkFileChooser* dialog = openDialog();
  EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(dialog));

  GSList* filters = gtk_file_chooser_list_filters(dialog);
  ASSERT_EQ(g_slist_length(filters), 1u);
  auto* filter = GTK_FILE_FILTER(filters->data);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Audio WAV");
  EXPECT_TRUE(filterAccepts(filter, "grabacion.WAV")) << "extensions match in any letter case";
  EXPECT_TRUE(filterAccepts(filter, "saludo.wav"));
  EXPECT_FALSE(filterAccepts(filter, "notas.txt"));
  g_slist_free(filters);

  const std::string chosen = files.file("grabacion.WAV");
  gtk_file_chooser_select_filename(dialog, chosen.c_str());
  // The chooser loads folders asynchronously. Accepting before the selection reads back could
  // answer without the chosen file.
  ASSERT_TRUE(runUntil([&] { return filenameOf(dialog) == chosen; }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

  const auto r = testing_support::awaitTask(task);
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result() == ChannelValue(chosen));
  // The answer alone is not enough: a dialog left visible would be picked up by openDialog in a
  // later test.
  EXPECT_TRUE(runUntil([] { return openDialog() == nullptr; }));
}

TEST_F(FileChooserTest, CancellingAnswersNull) {
  for (const char* method : {"openFile", "getSavePath"}) {
    // Null arguments are a valid call, meaning no filter and no suggested name.
    auto task = channel->invokeMethod(method, ChannelValue());
    ASSERT_TRUE(runUntil([] { return openDialog() != nullptr; })) << method;
    gtk_dialog_response(GTK_DIALOG(openDialog()), GTK_RESPONSE_CANCEL);
    const auto r = testing_support::awaitTask(task);
    ASSERT_TRUE(r.isSuccess()) << method;
    EXPECT_TRUE(r.result().isNull()) << method;
    // The second pass must not start while the first dialog is visible, or it would find and
    // cancel the wrong one.
    ASSERT_TRUE(runUntil([] { return openDialog() == nullptr; }));
  }
}

TEST_F(FileChooserTest, SaveWithASuggestedNameAndATypeFilter) {
  const std::string name = "tavrin-connect-diagnostico-20261215-2310.txt";
  auto task = channel->invokeMethod(
      "getSavePath",
      ChannelMap{{"suggestedName", name},
                 {"acceptedTypeGroups",
                  ChannelList{ChannelMap{{"label", "Texto"},
                                         {"extensions", ChannelList{"txt"}},
                                         {"mimeTypes", ChannelList{"text/plain"}}}}}});
  ASSERT_TRUE(runUntil([] { return openDialog() != nullptr; }));
  GtkFileChooser* dialog = openDialog();
  EXPECT_EQ(gtk_file_chooser_get_action(dialog), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(dialog))
      << "asks before replacing a file";
  gchar* current = gtk_file_chooser_get_current_name(dialog);
  EXPECT_STREQ(current, name.c_str());
  g_free(current);
  // This asks for the filter in force, not just a listed one, so the group must also have been
  // selected. The dialog owns it and it is not freed here.
  GtkFileFilter* filter = gtk_file_chooser_get_filter(dialog);
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Texto");

  gtk_file_chooser_set_current_folder(dialog, files.path().c_str());
  const std::string expected = files.file(name);
  // The full path exists only once the folder change has taken effect and been joined with the
  // suggested name, so the dialog is accepted after that.
  ASSERT_TRUE(runUntil([&] { return filenameOf(dialog) == expected; }));
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  const auto r = testing_support::awaitTask(task);
  ASSERT_TRUE(r.isSuccess());
  EXPECT_TRUE(r.result() == ChannelValue(expected));
}

TEST_F(FileChooserTest, ArgumentsOfTheWrongShapeAreRefusedWithoutADialog) {
  // Each level of the nesting is broken in turn: the top value, the group list, a group, its
  // extensions, its label and the suggested name.
  const ChannelValue cases[] = {
      "wav",
      ChannelMap{{"acceptedTypeGroups", "wav"}},
      ChannelMap{{"acceptedTypeGroups", ChannelList{"wav"}}},
      ChannelMap{{"acceptedTypeGroups", ChannelList{ChannelMap{{"extensions", "wav"}}}}},
      ChannelMap{{"acceptedTypeGroups", ChannelList{ChannelMap{{"label", 3}}}}},
      ChannelMap{{"suggestedName", 3}},
  };
  // Nobody answers a dialog in this loop, so a call that opened one would not complete by itself.
  for (const auto& args : cases) {
    const auto r = testing_support::awaitTask(channel->invokeMethod("getSavePath", args));
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(r.errorCode(), "invalid-arguments");
  }
  EXPECT_EQ(openDialog(), nullptr);
  EXPECT_TRUE(testing_support::awaitTask(channel->invokeMethod("pickFolder")).isNotImplemented());
}
