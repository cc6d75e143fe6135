#pragma once
// The native file chooser, reached over the channel "tavrin/file_chooser".
//
//   "openFile"     {"acceptedTypeGroups": [...]}                  -> path | null
//   "getSavePath"  {"suggestedName": s, "acceptedTypeGroups": [...]} -> path | null
//
// A type group is {"label": s, "extensions": [s...], "mimeTypes": [s...]}; it
// becomes one filter of the dialog (extensions match in any letter case).
// null means the operator cancelled. Arguments of the wrong shape are answered
// with the error "invalid-arguments". The dialog is Gtk::FileChooserNative
// (the desktop's portal where there is one), modal over the main window; the
// save dialog asks before replacing an existing file.
#include <gtkmm/filechoosernative.h>

#include <map>
#include <memory>

#include "platform/channel/method_channel.h"
#include "platform/channel/plugin.h"
#include "platform/channel/plugin_registrar.h"
#include "platform/plugins/file_chooser_client.h"

namespace platform {

class FileChooserPlugin final : public Plugin {
 public:
  static constexpr const char* kPluginName = "FileChooserPlugin";
  static constexpr const char* kChannelName = kFileChooserChannel;

  static void registerWithRegistrar(PluginRegistrar& registrar);

  explicit FileChooserPlugin(PluginRegistrar& registrar);
  ~FileChooserPlugin() override;

 private:
  void handle(const MethodCall& call, MethodResult result);
  void open(Gtk::FileChooserAction action, const ChannelValue& arguments, MethodResult result);

  Gtk::Widget* view_;
  std::unique_ptr<MethodChannel> channel_;
  int nextDialogId_ = 1;
  std::map<int, Glib::RefPtr<Gtk::FileChooserNative>> dialogs_;
};

}  // namespace platform
