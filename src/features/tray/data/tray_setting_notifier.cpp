#include "src/features/tray/data/tray_setting_notifier.h"

#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

TraySettingNotifier::TraySettingNotifier(std::string key, bool initial)
    : platform::state::Notifier<bool>(initial), key_(std::move(key)) {}

std::shared_ptr<TraySettingNotifier> TraySettingNotifier::create(std::string key, bool initial) {
  auto notifier = std::make_shared<TraySettingNotifier>(std::move(key), initial);
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> TraySettingNotifier::load(std::weak_ptr<TraySettingNotifier> weak) {
  try {
    std::string key;
    if (auto self = weak.lock()) key = self->key_;
    const std::optional<VelkiraJson> stored = co_await VelkiraStorage::getJson(key);
    auto self = weak.lock();
    if (!stored || !self || !self->mounted() || !stored->is_object()) co_return;
    auto enabled = stored->find("enabled");
    if (enabled == stored->end() || !enabled->is_boolean()) co_return;
    self->setState(enabled->get<bool>());
  } catch (...) {
    // The default stays.
  }
}

platform::Task<void> TraySettingNotifier::set(bool enabled) {
  setState(enabled);
  VelkiraJson stored = VelkiraJson::object();
  stored["enabled"] = enabled;
  try {
    co_await VelkiraStorage::setJson(key_, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

}  // namespace tavrin
