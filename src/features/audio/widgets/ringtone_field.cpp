#include "src/features/audio/widgets/ringtone_field.h"

#include <gtkmm/dialog.h>
#include <gtkmm/window.h>

#include <utility>

#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/audio/presentation/audio_profile_editor_model.h"
#include "src/features/audio/presentation/ringtone_import.h"
#include "src/features/audio/widgets/audio_icons.h"
#include "src/features/audio/widgets/field_title.h"
#include "src/features/audio/widgets/ringtone_import_chooser.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "velkira/src/ui/widgets/velkira_accessible.h"
#include "velkira/src/ui/widgets/velkira_form_wheel.h"
#include "velkira/src/ui/widgets/velkira_toast.h"

namespace tavrin {
RingtoneField::RingtoneField(platform::state::Container& container, std::string label,
                             std::optional<std::string> value, std::string inheritText,
                             OnChange onChange, std::optional<std::string> previewValue)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      value_(std::move(value)),
      inheritText_(std::move(inheritText)),
      onChange_(std::move(onChange)),
      previewValue_(std::move(previewValue)),
      icon_(AudioIcons::bell, 20),
      previewIcon_(AudioIcons::play, 20),
      scope_(container) {
  if (value_ && value_->empty()) value_.reset();
  title_.set_text(label);
  styleFieldTitle(title_);
  pack_start(title_, false, false);
  VelkiraAccessible::setName(dropdown_, label);
  dropdown_.set_hexpand(true);
  // As tall as the other drop-downs, beside a button that is taller.
  dropdown_.set_valign(Gtk::ALIGN_CENTER);
  icon_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(icon_, false, false);
  row_.pack_start(dropdown_, true, true);
  // A flat icon button, as the form's other buttons beside a field.
  preview_.set_relief(Gtk::RELIEF_NONE);
  preview_.add(previewIcon_);
  preview_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(preview_, false, false);
  pack_start(row_, false, false);
  showPlaying(false);

  VelkiraFormWheel::passToForm(dropdown_);
  dropdown_.signal_changed().connect([this] {
    if (!filling_) onChosen();
  });
  preview_.signal_clicked().connect([this] { platform::detach(togglePreview(scope_.token())); });
  scope_.watch(builtInRingtonesProvider, [this](const auto&) { show(); });
  scope_.watch(customRingtonesProvider, [this](const auto&) { show(); });
}

RingtoneField::~RingtoneField() {
  if (previewing_) {
    platform::detach(scope_.container().read(sipEngineProvider)->stopLocalPlayback());
  }
}

void RingtoneField::set(std::optional<std::string> value, std::string inheritText,
                        std::optional<std::string> previewValue) {
  if (value && value->empty()) value.reset();
  value_ = std::move(value);
  inheritText_ = std::move(inheritText);
  previewValue_ = std::move(previewValue);
  show();
}

void RingtoneField::show() {
  auto& c = scope_.container();
  std::vector<FieldChoice> next =
      ringtoneChoices(inheritText_, c.read(builtInRingtonesProvider).valueOrEmpty(),
                      c.read(customRingtonesProvider), value_);
  std::string key = value_.value_or("");
  for (const FieldChoice& choice : next) key += "\n" + choice.label + "\t" + choice.value;
  if (key == shownKey_) return;
  shownKey_ = std::move(key);
  choices_ = std::move(next);
  filling_ = true;
  dropdown_.remove_all();
  int shown = 0;
  // Row numbers as ids: the import entry's value holds a NUL, which an id cannot.
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    dropdown_.append(std::to_string(i), choices_[i].label);
    if (choices_[i].value == value_.value_or("")) shown = static_cast<int>(i);
  }
  dropdown_.set_active(shown);
  filling_ = false;
}

void RingtoneField::onChosen() {
  const int row = dropdown_.get_active_row_number();
  if (row < 0 || row >= static_cast<int>(choices_.size())) return;
  const std::string value = choices_[static_cast<std::size_t>(row)].value;
  if (value == kImportRingtoneChoice) {
    // Back to the current value while the chooser is open.
    shownKey_.clear();
    scope_.defer([this] {
      show();
      import();
    });
    return;
  }
  choose(value.empty() ? std::nullopt : std::optional<std::string>(value));
}

void RingtoneField::choose(std::optional<std::string> value) {
  value_ = std::move(value);
  show();
  if (onChange_) onChange_(value_);
}

void RingtoneField::import() {
  chooseRingtoneToImport(*this, scope_, chooser_, [this](std::string target) {
    choose(std::move(target));
    return platform::Task<void>::ready();
  });
}

void RingtoneField::showPlaying(bool playing) {
  previewIcon_.setIcon(playing ? AudioIcons::stop : AudioIcons::play);
  VelkiraAccessible::setTooltipAndName(preview_, playing ? "Parar" : "Escuchar");
}

platform::Task<void> RingtoneField::togglePreview(VelkiraAliveToken alive) {
  std::shared_ptr<SipEngine> engine = scope_.container().read(sipEngineProvider);
  if (previewing_) {
    auto stop = engine->stopLocalPlayback();
    co_await stop;
    co_return;
  }
  const std::string value = value_.value_or(previewValue_.value_or(kDefaultRingtone));
  auto find = engine->ringtoneFile(value);
  const std::optional<std::string> file = co_await find;
  if (alive.expired()) co_return;
  if (!file) {
    VelkiraToast::show(*this, kRingtoneFileMissing, ::ToastType::error);
    co_return;
  }
  previewing_ = true;
  showPlaying(true);
  try {
    auto play = engine->playLocal(*file, std::nullopt);
    co_await play;
  } catch (const SipException& e) {
    if (!alive.expired()) VelkiraToast::show(*this, e.message(), ::ToastType::error);
  }
  if (alive.expired()) co_return;
  previewing_ = false;
  showPlaying(false);
}

}  // namespace tavrin
