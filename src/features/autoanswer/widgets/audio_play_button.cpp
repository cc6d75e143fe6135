#include "src/features/autoanswer/widgets/audio_play_button.h"

#include <utility>

#include "src/features/call/data/sip_engine_provider.h"
#include "src/features/call/presentation/toast_sink.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"

namespace tavrin {

namespace {

constexpr VelkiraIcon kPlay{0xE037};
constexpr VelkiraIcon kStop{0xE047};

}  // namespace

AudioPlayButton::AudioPlayButton(platform::state::Container& container, std::string path,
                                 bool labelled, std::function<void()> onStart)
    : engine_(container.read(sipEngineProvider)),
      path_(std::move(path)),
      labelled_(labelled),
      onStart_(std::move(onStart)),
      icon_(kPlay, 20),
      scope_(container) {
  box_.pack_start(icon_, false, false);
  if (labelled_) box_.pack_start(text_, false, false);
  add(box_);
  if (!labelled_) get_style_context()->add_class("flat");
  showPlaying(false);
  signal_clicked().connect([this] { press(); });
}

AudioPlayButton::~AudioPlayButton() {
  if (playing_) platform::detach(engine_->stopLocalPlayback());
}

void AudioPlayButton::showPlaying(bool playing) {
  playing_ = playing;
  const char* text = playing ? "Detener" : "Escuchar";
  icon_.setIcon(playing ? kStop : kPlay);
  text_.set_text(text);
  if (labelled_) {
    VelkiraAccessible::setName(*this, text);
  } else {
    VelkiraAccessible::setTooltipAndName(*this, text);
  }
}

void AudioPlayButton::press() {
  if (playing_) {
    platform::detach(stop(scope_.token()));
  } else {
    platform::detach(play(scope_.token()));
  }
}

platform::Task<void> AudioPlayButton::stop(VelkiraAliveToken alive) {
  const std::shared_ptr<SipEngine> engine = engine_;
  co_await engine->stopLocalPlayback();
  if (alive.expired()) co_return;
  showPlaying(false);
}

platform::Task<void> AudioPlayButton::play(VelkiraAliveToken alive) {
  const std::shared_ptr<SipEngine> engine = engine_;
  showPlaying(true);
  if (onStart_) onStart_();
  try {
    co_await engine->playLocal(path_, std::nullopt);
  } catch (const SipException& e) {
    if (!alive.expired()) {
      scope_.container().read(toastSinkProvider)->show(e.message(), ToastType::error);
    }
  }
  if (alive.expired()) co_return;
  showPlaying(false);
}

}  // namespace tavrin
