#include "src/features/autoanswer/widgets/greeting_edit_screen.h"

#include <utility>

#include "src/features/call/presentation/toast_sink.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_button_style.h"

namespace tavrin {

GreetingEditScreen::GreetingEditScreen(platform::state::Container& container,
                                       std::optional<Greeting> editing, Links links)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      links_(std::move(links)),
      editor_(container, std::move(editing)),
      scope_(container) {
  set_margin_start(16);
  set_margin_end(16);
  set_margin_top(16);
  set_margin_bottom(16);
  // A form column at its own width, not the window's: a name stretched over
  // a wide window reads as a banner and puts its buttons far apart.
  set_halign(Gtk::ALIGN_START);
  name_.set_width_chars(36);
  nameLabel_.set_xalign(0);
  pack_start(nameLabel_, false, false);
  name_.set_text(editor_.model().name);
  VelkiraAccessible::setName(name_, "Nombre");
  pack_start(name_, false, false);
  nameHint_.set_text("Por ejemplo \"Fuera de horario\"");
  nameHint_.set_xalign(0);
  nameHint_.get_style_context()->add_class("dim-label");
  pack_start(nameHint_, false, false);
  audioHeading_.set_xalign(0);
  audioHeading_.set_margin_top(12);
  audioHeading_.get_style_context()->add_class("dim-label");
  pack_start(audioHeading_, false, false);
  audioTitle_.set_xalign(0);
  pack_start(audioTitle_, false, false);
  audioSubtitle_.set_xalign(0);
  audioSubtitle_.get_style_context()->add_class("dim-label");
  audioSubtitle_.set_no_show_all(true);
  pack_start(audioSubtitle_, false, false);
  buttons_.pack_start(main_, false, false);
  buttons_.pack_end(import_, false, false);
  pack_start(buttons_, false, false);
  save_.set_halign(Gtk::ALIGN_END);
  save_.set_margin_top(12);
  // The theme's buttons, as on every other screen (not GTK's stock grey).
  applyButtonStyle(main_, VelkiraButtonStyle::outlined);
  applyButtonStyle(import_, VelkiraButtonStyle::outlined);
  applyButtonStyle(save_, VelkiraButtonStyle::filled);
  pack_start(save_, false, false);

  name_.signal_changed().connect([this] { editor_.setName(name_.get_text()); });
  main_.signal_clicked().connect([this] { platform::detach(toggle(scope_.token())); });
  import_.signal_clicked().connect([this] { platform::detach(importFile(scope_.token())); });
  save_.signal_clicked().connect([this] { platform::detach(save(scope_.token())); });
  editor_.onChange = scope_.guard([this] { show(editor_.present()); });
  show(editor_.present());
}

void GreetingEditScreen::show(const GreetingEditState& s) {
  audioTitle_.set_text(s.audioTitle);
  audioSubtitle_.set_text(s.audioSubtitle.value_or(""));
  audioSubtitle_.set_visible(s.audioSubtitle.has_value());
  main_.set_label(s.mainButton);
  VelkiraAccessible::setName(main_, s.mainButton);
  import_.set_sensitive(s.importEnabled);
  save_.set_sensitive(s.saveEnabled);
  const std::optional<std::string>& path = editor_.model().audioPath;
  if (!s.showPlay || !path) {
    if (play_) buttons_.remove(*play_);
    play_.reset();
  } else if (!play_ || play_->path() != *path) {
    if (play_) buttons_.remove(*play_);
    play_ = std::make_unique<AudioPlayButton>(scope_.container(), *path, true);
    applyButtonStyle(*play_, VelkiraButtonStyle::outlined);
    buttons_.pack_start(*play_, false, false);
    play_->show_all();
  }
}

void GreetingEditScreen::toast(const std::string& message, bool error) {
  scope_.container()
      .read(toastSinkProvider)
      ->show(message, error ? ToastType::error : ToastType::success);
}

platform::Task<void> GreetingEditScreen::toggle(VelkiraAliveToken alive) {
  const std::optional<std::string> error = co_await editor_.toggleRecording();
  if (alive.expired()) co_return;
  if (error) toast(*error, true);
}

platform::Task<void> GreetingEditScreen::importFile(VelkiraAliveToken alive) {
  if (!links_.chooseWav) co_return;
  const std::optional<ChosenFile> chosen = co_await links_.chooseWav();
  if (alive.expired() || !chosen) co_return;
  // The WAV reader is supplied by the host until the audio feature offers it here.
  const std::optional<std::chrono::microseconds> duration =
      links_.wavDuration ? links_.wavDuration(chosen->path) : std::nullopt;
  const std::optional<std::string> error =
      co_await editor_.importWav(chosen->path, chosen->name, duration);
  if (alive.expired()) co_return;
  if (error) toast(*error, true);
  name_.set_text(editor_.model().name);
}

platform::Task<void> GreetingEditScreen::save(VelkiraAliveToken alive) {
  const std::optional<Greeting> saved = co_await editor_.save();
  if (alive.expired() || !saved) co_return;
  if (links_.saved) links_.saved(*saved);
  const std::string message = "Guardada: " + saved->name;
  if (links_.announce)
    links_.announce(message);
  else
    toast(message, false);
  if (links_.close) scope_.defer(links_.close);
}

}  // namespace tavrin
