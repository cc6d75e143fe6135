#include "src/features/audio/widgets/ringtone_import_chooser.h"

#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <utility>

#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/presentation/ringtone_import.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

platform::Task<void> importPicked(Gtk::Widget* owner, VelkiraElementScope* scope,
                                  VelkiraAliveToken alive, std::string path,
                                  std::function<platform::Task<void>(std::string)> imported) {
  try {
    auto copy = importRingtone(path, nowMs());
    const std::string target = co_await copy;
    if (alive.expired()) co_return;
    scope->container().notifier(customRingtonesProvider).set(listAudioFiles(ringtonesDir()));
    auto next = imported(target);
    co_await next;
  } catch (const std::exception& e) {
    // The reason goes to the operator, not only to the log.
    if (!alive.expired()) VelkiraToast::show(*owner, e.what(), ::ToastType::error);
  }
}

}  // namespace

void chooseRingtoneToImport(Gtk::Widget& owner, VelkiraElementScope& scope,
                            Glib::RefPtr<Gtk::FileChooserNative>& chooser,
                            std::function<platform::Task<void>(std::string)> imported) {
  auto* top = dynamic_cast<Gtk::Window*>(owner.get_toplevel());
  chooser = Gtk::FileChooserNative::create("Elegí un timbre", Gtk::FILE_CHOOSER_ACTION_OPEN);
  if (top) chooser->set_transient_for(*top);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Audio WAV");
  filter->add_pattern("*.wav");
  filter->add_pattern("*.WAV");
  filter->add_mime_type("audio/wav");
  filter->add_mime_type("audio/x-wav");
  chooser->add_filter(filter);
  Gtk::FileChooserNative* dialog = chooser.get();
  chooser->signal_response().connect(scope.guard([&owner, &scope, dialog,
                                                  imported = std::move(imported)](int response) {
    if (response != Gtk::RESPONSE_ACCEPT) return;
    platform::detach(importPicked(&owner, &scope, scope.token(), dialog->get_filename(), imported));
  }));
  chooser->show();
}

}  // namespace tavrin
