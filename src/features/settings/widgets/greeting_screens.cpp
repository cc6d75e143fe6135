#include "src/features/settings/widgets/greeting_screens.h"

#include <gtkmm/filechoosernative.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/window.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/features/audio/domain/wav_reader.h"
#include "src/features/autoanswer/widgets/greeting_edit_screen.h"
#include "src/features/autoanswer/widgets/greetings_screen.h"
#include "src/features/settings/widgets/hosted_screen.h"
#include "velkira/src/ui/navigation/open_subscreen.h"
#include "velkira/src/ui/navigation/velkira_nav.h"
#include "velkira/src/ui/widgets/velkira_modal.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
namespace {

std::optional<std::chrono::microseconds> wavLengthOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto length = wavDuration(bytes);
  if (!length) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::microseconds>(*length);
}

// One WAV file from the desktop's open dialog; none when cancelled.
platform::Task<std::optional<GreetingEditScreen::ChosenFile>> chooseWav(Gtk::Widget& context) {
  auto* top = dynamic_cast<Gtk::Window*>(context.get_toplevel());
  auto chooser =
      Gtk::FileChooserNative::create("Elegí una grabación", Gtk::FILE_CHOOSER_ACTION_OPEN);
  if (top) chooser->set_transient_for(*top);
  auto filter = Gtk::FileFilter::create();
  filter->set_name("Audio WAV");
  filter->add_pattern("*.wav");
  filter->add_pattern("*.WAV");
  chooser->add_filter(filter);
  platform::Completer<std::optional<GreetingEditScreen::ChosenFile>> done;
  chooser->signal_response().connect([chooser, done](int response) mutable {
    if (done.isCompleted()) return;
    if (response != Gtk::RESPONSE_ACCEPT) {
      done.complete(std::nullopt);
      return;
    }
    auto file = chooser->get_file();
    done.complete(GreetingEditScreen::ChosenFile{file->get_path(), file->get_basename()});
  });
  chooser->show();
  auto answer = done.task();
  auto chosen = co_await answer;
  co_return chosen;
}

}  // namespace

void openGreetingEditor(platform::state::Container& c, Gtk::Widget& from,
                        std::optional<Greeting> editing,
                        std::function<void(const Greeting&)> saved) {
  auto holder = std::make_shared<Gtk::Widget*>(nullptr);
  GreetingEditScreen::Links links;
  links.chooseWav = [holder]() -> platform::Task<std::optional<GreetingEditScreen::ChosenFile>> {
    if (!*holder)
      return platform::Task<std::optional<GreetingEditScreen::ChosenFile>>::ready(std::nullopt);
    return chooseWav(**holder);
  };
  links.wavDuration = wavLengthOf;
  links.saved = std::move(saved);
  // The editor closes right after saving, so its toast goes to the screen
  // below, which stays.
  links.announce = [&from](const std::string& message) {
    VelkiraToast::show(from, message, ::ToastType::success);
  };
  links.close = [holder] {
    if (*holder) VelkiraNav::pop(**holder);
  };
  auto* editor = new GreetingEditScreen(c, std::move(editing), links);
  *holder = editor;
  auto hosted = std::make_shared<HostedScreen>(std::unique_ptr<Gtk::Widget>(editor),
                                               [editor] { return editor->heading().title; }, true);
  hosted->setUnsavedChanges([editor] { return editor->editor().hasUnsavedChanges(); });
  openSubscreen(from, hosted);
}

namespace {

// "Borrar grabación": true for "Sí, borrar"; false for "No", a dismissal, or
// when the screen is gone.
platform::Task<bool> askDeleteGreeting(std::shared_ptr<Gtk::Widget*> holder, std::string question) {
  if (!*holder) co_return false;
  auto asking = VelkiraModal::showDialog<bool>(
      **holder, "Borrar grabación", VelkiraIcons::errorOutlined,
      VelkiraModal::text<bool>(std::move(question)),
      {{"No", false, VelkiraButtonStyle::text}, {"Sí, borrar", true, VelkiraButtonStyle::filled}});
  const std::optional<bool> answer = co_await asking;
  co_return answer == true;
}

}  // namespace

void openGreetings(platform::state::Container& c, Gtk::Widget& from) {
  auto holder = std::make_shared<Gtk::Widget*>(nullptr);
  GreetingsScreen::Links links;
  links.confirmDelete = [holder](std::string question) {
    return askDeleteGreeting(holder, std::move(question));
  };
  links.edit = [&c, holder](std::optional<Greeting> greeting) {
    if (*holder) openGreetingEditor(c, **holder, std::move(greeting));
  };
  auto* screen = new GreetingsScreen(c, links);
  *holder = screen;
  openSubscreen(from, std::make_shared<HostedScreen>(
                          std::unique_ptr<Gtk::Widget>(screen),
                          [screen] { return screen->heading().title; }, true));
}

}  // namespace tavrin
