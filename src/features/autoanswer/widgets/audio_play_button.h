#pragma once
// AudioPlayButton: the one play and stop control for a WAV file. Labelled it
// reads "Escuchar" / "Detener" beside its icon; as an icon button the text is
// its tooltip (and accessible name). A press while idle shows it playing at
// once, runs the optional callback and plays the file on the default output;
// a press while playing stops the engine's local playback. An engine refusal
// shows an error toast with its message. The engine plays one file at a
// time, so starting one button silences another, which shows "Detener" until
// its own playback returns. Leaving the screen while playing stops the sound.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "tavrin_sip/src/sip_engine.h"
#include "velkira/src/ui/widgets/velkira_element_scope.h"
#include "velkira/src/ui/widgets/velkira_icon_view.h"

namespace tavrin {

class AudioPlayButton : public Gtk::Button {
 public:
  AudioPlayButton(platform::state::Container& container, std::string path, bool labelled,
                  std::function<void()> onStart = {});
  ~AudioPlayButton() override;

  bool playing() const { return playing_; }
  const std::string& path() const { return path_; }

 private:
  void press();
  void showPlaying(bool playing);
  platform::Task<void> play(VelkiraAliveToken alive);
  platform::Task<void> stop(VelkiraAliveToken alive);

  std::shared_ptr<SipEngine> engine_;
  std::string path_;
  bool labelled_;
  std::function<void()> onStart_;
  bool playing_ = false;
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 6};
  VelkiraIconView icon_;
  Gtk::Label text_;
  VelkiraElementScope scope_;  // last
};

}  // namespace tavrin
