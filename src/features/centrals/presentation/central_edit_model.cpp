#include "src/features/centrals/presentation/central_edit_model.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "src/features/account/presentation/accounts_notifier.h"
#include "src/features/audio/data/audio_settings_notifier.h"
#include "src/features/audio/data/ringtone_settings_notifier.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "src/features/feature_codes/data/feature_codes_notifier.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {

using velkira_config::trimmed;

namespace {

std::optional<int> parsePort(const std::string& text) {
  const std::string t = trimmed(text);
  int value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return value;
}

int countOf(const std::map<std::string, int>& counts, const std::string& id) {
  auto it = counts.find(id);
  return it == counts.end() ? 0 : it->second;
}

platform::Task<std::pair<Central, std::string>> runSave(platform::state::Container& container,
                                                        Central central, bool editing) {
  co_await container.notifier(centralsProvider).save(central);
  int updated = 0;
  if (editing) updated = co_await container.notifier(accountsProvider).applyCentral(central);
  std::string toast = "Guardada: " + central.title();
  if (updated > 0) toast += " (" + accountCount(updated) + " actualizadas)";
  co_return std::make_pair(std::move(central), std::move(toast));
}

platform::Task<void> runRemove(platform::state::Container& container, std::string id) {
  co_await container.notifier(centralsProvider).remove(id);
  co_await container.notifier(featureCodesProvider).removeCentral(id);
  co_await container.notifier(audioSettingsProvider).forget(CascadeLevel::central, id);
  co_await container.notifier(ringtoneSettingsProvider).forget(CascadeLevel::central, id);
}

}  // namespace

std::string accountCount(int count) {
  return std::to_string(count) + (count == 1 ? " cuenta" : " cuentas");
}

CentralEditModel::CentralEditModel(std::optional<Central> central)
    : base_(central ? *central : Central::empty()), editing_(central.has_value()) {
  form.name = base_.name.value_or("");
  form.host = base_.domain;
  form.port = std::to_string(base_.port);
  form.wsUrl = base_.wsUrl.value_or("");
  form.transport = base_.transport;
}

CentralFormErrors CentralEditModel::validate() const {
  CentralFormErrors errors;
  if (trimmed(form.host).empty()) errors.host = "Obligatorio";
  if (!parsePort(form.port)) errors.port = kInvalidPort;
  if (form.transport == SipTransport::wss && trimmed(form.wsUrl).empty())
    errors.wsUrl = "Obligatorio";
  return errors;
}

Central CentralEditModel::build() const {
  Central c;
  c.id = base_.id;
  const std::string name = trimmed(form.name);
  if (!name.empty()) c.name = name;
  c.domain = trimmed(form.host);
  c.port = parsePort(form.port).value_or(base_.port);
  c.transport = form.transport;
  const std::string url = trimmed(form.wsUrl);
  if (form.transport == SipTransport::wss && !url.empty()) c.wsUrl = url;
  return c;
}

platform::Task<std::pair<Central, std::string>> CentralEditModel::save(
    platform::state::Container& container, Central central, bool editing) {
  return runSave(container, std::move(central), editing);
}

std::optional<std::string> CentralEditModel::deleteRefusal(
    const Central& central, const std::map<std::string, int>& counts) {
  const int n = countOf(counts, central.id);
  if (n == 0) return std::nullopt;
  return central.title() + " tiene " + accountCount(n) +
         ": pasalas a otra central o borralas primero";
}

std::string CentralEditModel::deleteQuestion(const Central& central) {
  return "Se borra " + central.title() + ".";
}

platform::Task<void> CentralEditModel::remove(platform::state::Container& container,
                                              std::string id) {
  return runRemove(container, std::move(id));
}

std::vector<CentralRowView> centralRows(const std::vector<Central>& centrals,
                                        const std::map<std::string, int>& counts) {
  std::vector<CentralRowView> rows;
  for (const Central& c : centrals) {
    rows.push_back({c.id, c.title(), c.address() + " · " + accountCount(countOf(counts, c.id))});
  }
  return rows;
}

CentralFilterView centralFilterView(const std::vector<Central>& centrals,
                                    const std::optional<std::string>& filter,
                                    const std::map<std::string, int>& counts) {
  CentralFilterView view;
  if (centrals.size() < 2) return view;
  view.visible = true;
  const Central* chosen = nullptr;
  for (const Central& c : centrals) {
    if (filter && c.id == *filter) chosen = &c;
  }
  view.label = "Central: " + (chosen ? chosen->title() : std::string("todas"));
  view.clearable = chosen != nullptr;
  view.entries.push_back({std::nullopt, "Todas las centrales", chosen == nullptr});
  for (const Central& c : centrals) {
    view.entries.push_back(
        {c.id, c.title() + " (" + std::to_string(countOf(counts, c.id)) + ")", chosen == &c});
  }
  return view;
}

}  // namespace tavrin
