/*
 * Answers "openFile" and "getSavePath" by showing a native GTK file dialog and replying with the
 * chosen path. A call passes from handle() to open(), which validates the arguments, builds the
 * dialog and returns; the reply is sent later from the dialog's response signal. Until then
 * dialogs_ keeps the dialog alive under its id, and the signal's slot holds the pending result.
 */
#include "platform/plugins/file_chooser_plugin.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <cctype>
#include <optional>

namespace platform {
namespace {

struct TypeGroup {
  std::string label;
  std::vector<std::string> extensions;
  std::vector<std::string> mimeTypes;
};

// "wav" -> "*.[wW][aA][vV]": GTK 3 matches patterns case-sensitively.
std::string caseInsensitivePattern(const std::string& extension) {
  // Other characters stay as they are, so "mp3" gives "*.[mM][pP]3". Glob characters are put in
  // brackets to match literally: "a*" gives "*.[aA][*]". The loop uses unsigned char because
  // std::isalpha() is undefined for negative values.
  std::string pattern = "*.";
  for (unsigned char c : extension) {
    if (std::isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(c));
      pattern += static_cast<char>(std::toupper(c));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += static_cast<char>(c);
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// Tells two cases apart: a missing or null value is an empty list, while a value of the wrong form
// gives nullopt, which open() answers with an error.
std::optional<std::vector<std::string>> stringList(const ChannelValue* value) {
  std::vector<std::string> out;
  if (!value || value->isNull()) return out;
  const auto* list = value->getIf<ChannelList>();
  if (!list) return std::nullopt;
  for (const auto& item : *list) {
    const auto* s = item.getIf<std::string>();
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

// Follows the same convention as stringList(). One malformed group rejects the whole argument, so
// no dialog appears with only part of its filters.
std::optional<std::vector<TypeGroup>> typeGroups(const ChannelValue& arguments) {
  std::vector<TypeGroup> groups;
  const ChannelValue* value = arguments.find("acceptedTypeGroups");
  if (!value || value->isNull()) return groups;
  const auto* list = value->getIf<ChannelList>();
  if (!list) return std::nullopt;
  for (const auto& item : *list) {
    if (!item.is<ChannelMap>()) return std::nullopt;
    TypeGroup group;
    if (const auto* label = item.find("label")) {
      if (!label->isNull() && !label->is<std::string>()) return std::nullopt;
      if (const auto* s = label->getIf<std::string>()) group.label = *s;
    }
    auto extensions = stringList(item.find("extensions"));
    auto mimeTypes = stringList(item.find("mimeTypes"));
    if (!extensions || !mimeTypes) return std::nullopt;
    group.extensions = std::move(*extensions);
    group.mimeTypes = std::move(*mimeTypes);
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

// The registrar takes ownership of the plug-in, which must stay alive because its channel handler
// captures this.
void FileChooserPlugin::registerWithRegistrar(PluginRegistrar& registrar) {
  registrar.addPlugin(std::make_unique<FileChooserPlugin>(registrar));
}

FileChooserPlugin::FileChooserPlugin(PluginRegistrar& registrar)
    : view_(registrar.view()),
      channel_(std::make_unique<MethodChannel>(registrar.messenger(), kChannelName)) {
  channel_->setMethodCallHandler(
      [this](const MethodCall& call, MethodResult result) { handle(call, std::move(result)); });
}

FileChooserPlugin::~FileChooserPlugin() {
  // The channel, whose handler points to this object, is destroyed before the dialogs still on
  // screen are hidden.
  channel_.reset();
  for (auto& [id, dialog] : dialogs_) dialog->hide();
}

void FileChooserPlugin::handle(const MethodCall& call, MethodResult result) {
  if (call.method == "openFile") {
    open(Gtk::FILE_CHOOSER_ACTION_OPEN, call.arguments, std::move(result));
  } else if (call.method == "getSavePath") {
    open(Gtk::FILE_CHOOSER_ACTION_SAVE, call.arguments, std::move(result));
  } else {
    result.notImplemented();
  }
}

void FileChooserPlugin::open(Gtk::FileChooserAction action, const ChannelValue& arguments,
                             MethodResult result) {
  // All arguments are checked before a dialog is created, so a bad call gets its error with
  // nothing shown.
  if (!arguments.isNull() && !arguments.is<ChannelMap>()) {
    result.error("invalid-arguments", "Los argumentos del selector de archivos deben ser un mapa");
    return;
  }
  auto groups = typeGroups(arguments);
  if (!groups) {
    result.error("invalid-arguments", "Los tipos de archivo aceptados no tienen la forma esperada");
    return;
  }
  const ChannelValue* suggested = arguments.find("suggestedName");
  if (suggested && !suggested->isNull() && !suggested->is<std::string>()) {
    result.error("invalid-arguments", "El nombre sugerido debe ser un texto");
    return;
  }

  const bool saving = action == Gtk::FILE_CHOOSER_ACTION_SAVE;
  auto dialog = Gtk::FileChooserNative::create(saving ? "Guardar archivo" : "Abrir archivo", action,
                                               saving ? "_Guardar" : "_Abrir", "_Cancelar");
  if (view_) {
    // get_toplevel() returns the topmost widget even when it is not a window, for example when the
    // view has not been placed in one; the cast then fails and the dialog has no parent.
    if (auto* window = dynamic_cast<Gtk::Window*>(view_->get_toplevel()))
      dialog->set_transient_for(*window);
  }
  dialog->set_modal(true);
  dialog->set_select_multiple(false);
  if (saving) {
    // GTK asks before an existing file is chosen, so an accepted save path has already been
    // confirmed by the operator.
    dialog->set_do_overwrite_confirmation(true);
    if (const auto* name = arguments.findString("suggestedName")) dialog->set_current_name(*name);
  }
  // With no groups no filter is added and the dialog does not restrict the files shown.
  for (const auto& group : *groups) {
    auto filter = Gtk::FileFilter::create();
    filter->set_name(group.label);
    for (const auto& extension : group.extensions)
      filter->add_pattern(caseInsensitivePattern(extension));
    for (const auto& mime : group.mimeTypes) filter->add_mime_type(mime);
    dialog->add_filter(filter);
  }

  const int id = nextDialogId_++;
  // GTK does not keep a native dialog alive by itself; without this reference it would be
  // destroyed when open() returns.
  dialogs_[id] = dialog;
  // A signal slot must be copyable, so the result is shared between its copies.
  auto pending = std::make_shared<MethodResult>(std::move(result));
  // The slot captures the id and not the dialog, since a dialog holding a slot that holds the
  // dialog would never be freed.
  dialog->signal_response().connect([this, id, pending](int response) {
    auto it = dialogs_.find(id);
    // The entry is erased after the reply, so a repeated response finds nothing and cannot answer
    // twice.
    if (it == dialogs_.end()) return;
    // A second reference, which keeps the dialog alive after its entry is erased below.
    auto chooser = it->second;
    if (response == Gtk::RESPONSE_ACCEPT) {
      const std::string path = chooser->get_filename();
      // A chosen item without a local path gives an empty name and is answered with null, just
      // like a cancelled dialog.
      if (path.empty()) {
        pending->success();
      } else if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
        // File names on Linux may be arbitrary bytes, but channel strings must be UTF-8; encoding
        // such a path would throw inside the signal handler.
        pending->error("invalid-path", "La ruta elegida no es texto UTF-8");
      } else {
        pending->success(path);
      }
    } else {
      pending->success();
    }
    // Let go of the dialog once its own signal emission is over.
    Glib::signal_idle().connect_once([chooser] {});
    dialogs_.erase(it);
  });
  // Returns at once without waiting for the operator.
  dialog->show();
}

}  // namespace platform
