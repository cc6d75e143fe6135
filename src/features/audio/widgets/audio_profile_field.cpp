#include "src/features/audio/widgets/audio_profile_field.h"

#include <utility>

#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/widgets/audio_icons.h"
#include "src/features/audio/widgets/field_title.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"

namespace tavrin {

AudioProfileField::AudioProfileField(platform::state::Container& container, CascadeLevel level,
                                     std::optional<std::string> key,
                                     std::optional<std::string> centralId, Write write)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      level_(level),
      key_(level == CascadeLevel::global ? std::nullopt : std::move(key)),
      centralId_(std::move(centralId)),
      write_(write),
      icon_(AudioIcons::headset, 20),
      scope_(container) {
  const char* label =
      level_ == CascadeLevel::global ? "Perfil de audio general" : "Perfil de audio";
  title_.set_text(label);
  styleFieldTitle(title_);
  pack_start(title_, false, false);
  VelkiraAccessible::setName(dropdown_, label);
  dropdown_.set_hexpand(true);
  row_.pack_start(icon_, false, false);
  row_.pack_start(dropdown_, true, true);
  pack_start(row_, false, false);
  VelkiraFormWheel::passToForm(dropdown_);
  dropdown_.signal_changed().connect([this] {
    if (!filling_) onChosen();
  });
  scope_.watch(audioSettingsProvider, [this](const AudioSettings&) { show(); });
}

void AudioProfileField::setCentral(std::optional<std::string> centralId) {
  if (centralId == centralId_) return;
  centralId_ = std::move(centralId);
  show();
}

void AudioProfileField::show() {
  const AudioSettings& settings = scope_.container().read(audioSettingsProvider);
  std::vector<FieldChoice> next = profileFieldChoices(settings, level_, centralId_);
  const std::string shown = chosen_ ? pending_ : profileFieldShown(settings, level_, key_);
  std::string key = shown;
  for (const FieldChoice& c : next) key += "\n" + c.label + "\t" + c.value;
  if (key == shownKey_) return;
  shownKey_ = std::move(key);
  choices_ = std::move(next);
  filling_ = true;
  dropdown_.remove_all();
  int active = 0;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    dropdown_.append(std::to_string(i), choices_[i].label);
    if (choices_[i].value == shown) active = static_cast<int>(i);
  }
  dropdown_.set_active(active);
  filling_ = false;
}

void AudioProfileField::onChosen() {
  const int row = dropdown_.get_active_row_number();
  if (row < 0 || row >= static_cast<int>(choices_.size())) return;
  const std::string id = choices_[static_cast<std::size_t>(row)].value;
  if (write_ == Write::deferred) {
    chosen_ = true;
    pending_ = id;
    show();
    return;
  }
  platform::detach(
      scope_.container()
          .notifier(audioSettingsProvider)
          .assign(level_, key_, id.empty() ? std::nullopt : std::optional<std::string>(id)));
}

platform::Task<void> AudioProfileField::commit() {
  if (!chosen_) co_return;
  auto assign = scope_.container()
                    .notifier(audioSettingsProvider)
                    .assign(level_, key_,
                            pending_.empty() ? std::nullopt : std::optional<std::string>(pending_));
  co_await assign;
}

}  // namespace tavrin
