#include "src/features/audio/widgets/cascade_ringtone_field.h"

#include <utility>

#include "src/features/audio/data/ringtone_settings_notifier.h"

namespace tavrin {

CascadeRingtoneField::CascadeRingtoneField(platform::state::Container& container,
                                           CascadeLevel level, std::optional<std::string> key,
                                           std::optional<std::string> centralId, Write write)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      level_(level),
      key_(std::move(key)),
      centralId_(std::move(centralId)),
      write_(write),
      field_(container, level == CascadeLevel::global ? "Timbre general" : "Timbre", std::nullopt,
             kGlobalRingtoneInherit,
             [this](std::optional<std::string> value) {
               if (write_ == Write::deferred) {
                 chosen_ = true;
                 pending_ = std::move(value);
                 return;
               }
               platform::detach(scope_.container()
                                    .notifier(ringtoneSettingsProvider)
                                    .assign(level_, key_, std::move(value)));
             }),
      scope_(container) {
  pack_start(field_, false, false);
  scope_.watch(ringtoneSettingsProvider, [this](const RingtoneCascade&) { show(); });
}

void CascadeRingtoneField::setCentral(std::optional<std::string> centralId) {
  if (centralId == centralId_) return;
  centralId_ = std::move(centralId);
  show();
}

void CascadeRingtoneField::show() {
  const RingtoneCascade& cascade = scope_.container().read(ringtoneSettingsProvider);
  std::optional<std::string> value =
      chosen_ ? pending_
              : cascade.own(level_, level_ == CascadeLevel::global ? std::nullopt : key_);
  const Resolved<std::string> inherited = cascade.inherited(
      level_, level_ == CascadeLevel::line ? centralId_ : std::nullopt, std::string());
  std::optional<std::string> preview;
  if (!inherited.value.empty()) preview = inherited.value;
  field_.set(std::move(value), ringtoneInheritText(cascade, level_, centralId_),
             std::move(preview));
}

platform::Task<void> CascadeRingtoneField::commit() {
  if (!chosen_) co_return;
  auto assign =
      scope_.container().notifier(ringtoneSettingsProvider).assign(level_, key_, pending_);
  co_await assign;
}

}  // namespace tavrin
