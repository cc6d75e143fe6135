/*
 * Holds the code list in memory and mirrors it to storage. An edit builds a new list from the
 * current state and passes it to change, which publishes it first and then writes the whole list
 * through persist. Reading happens in a detached load that owns nothing while it waits, so the
 * notifier may be gone or unmounted by the time the data arrives.
 */
#include "src/features/feature_codes/data/feature_codes_notifier.h"

#include <algorithm>
#include <set>
#include <utility>

#include "src/features/diagnostics/data/diagnostic_log.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

FeatureCodesNotifier::FeatureCodesNotifier()
    : platform::state::Notifier<std::vector<FeatureCode>>(builtInFeatureCodes()) {}

std::shared_ptr<FeatureCodesNotifier> FeatureCodesNotifier::create() {
  auto notifier = std::make_shared<FeatureCodesNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> FeatureCodesNotifier::load(std::weak_ptr<FeatureCodesNotifier> weak) {
  std::optional<VelkiraJson> stored;
  try {
    auto read = VelkiraStorage::getJson(kFeatureCodesKey);
    stored = co_await read;
  } catch (...) {
    co_return;  // the built-in list (or what is in memory) stays
  }
  // Locked only after the wait, so a pending read does not keep the notifier alive; from here self
  // holds it until the state is set.
  auto self = weak.lock();
  if (!self || !self->mounted() || !stored) co_return;
  auto list = stored->find("codes");
  if (list == stored->end() || !list->is_array()) co_return;
  std::vector<FeatureCode> loaded;
  int skipped = 0;
  for (const auto& element : *list) {
    // Passed over without being counted: the diagnostic below covers only objects that failed to
    // parse.
    if (!element.is_object()) continue;
    try {
      loaded.push_back(FeatureCode::fromJson(element));
    } catch (...) {
      ++skipped;
    }
  }
  if (skipped > 0) {
    logDiagnostic("Error", "Códigos de la central: " + std::to_string(skipped) +
                               " guardado(s) no se pudieron leer y se dejan de lado");
  }
  self->setState(std::move(loaded));
}

platform::Task<void> FeatureCodesNotifier::save(FeatureCode code) {
  std::vector<FeatureCode> next = state();
  // The id alone is not enough, because a central's override shares the id of the general code.
  auto it = std::find_if(next.begin(), next.end(), [&](const FeatureCode& c) {
    return c.id == code.id && c.centralId == code.centralId;
  });
  if (it != next.end()) {
    *it = std::move(code);
  } else {
    next.push_back(std::move(code));
  }
  return change(std::move(next));
}

platform::Task<void> FeatureCodesNotifier::remove(std::string id,
                                                  std::optional<std::string> centralId) {
  std::vector<FeatureCode> next = state();
  std::erase_if(next, [&](const FeatureCode& c) { return c.id == id && c.centralId == centralId; });
  return change(std::move(next));
}

platform::Task<void> FeatureCodesNotifier::removeCentral(std::string centralId) {
  std::vector<FeatureCode> next = state();
  std::erase_if(next, [&](const FeatureCode& c) { return c.centralId == centralId; });
  return change(std::move(next));
}

platform::Task<void> FeatureCodesNotifier::resetToDefaults() {
  std::vector<FeatureCode> next = builtInFeatureCodes();
  // Only entries of a central are carried over; general ones, edited or added, give way to the
  // built-in list.
  for (const auto& c : state()) {
    if (c.centralId) next.push_back(c);
  }
  return change(std::move(next));
}

platform::Task<int> FeatureCodesNotifier::import(std::vector<FeatureCode> codes, bool replace) {
  const int count = static_cast<int>(codes.size());
  std::vector<FeatureCode> next;
  if (!replace) {
    // Merge example: importing (none, "park") drops the current general "park" but keeps a
    // central's own "park", since the pair differs.
    std::set<std::pair<std::optional<std::string>, std::string>> imported;
    for (const auto& c : codes) imported.emplace(c.centralId, c.id);
    for (const auto& c : state()) {
      if (!imported.count({c.centralId, c.id})) next.push_back(c);
    }
  }
  // Imported codes go last in their own order. Duplicates within the import are kept and counted.
  for (auto& c : codes) next.push_back(std::move(c));
  auto write = change(std::move(next));
  co_await write;
  co_return count;
}

platform::Task<void> FeatureCodesNotifier::change(std::vector<FeatureCode> next) {
  // Runs during the call itself, so after save or remove returns, state() already shows the change
  // even if the write is still pending.
  setState(next);
  return persist(std::move(next));
}

// Works on its own copy of the list and is static, so the write needs neither the notifier nor its
// later states.
platform::Task<void> FeatureCodesNotifier::persist(std::vector<FeatureCode> list) {
  try {
    VelkiraJson codes = VelkiraJson::array();
    for (const auto& c : list) codes.push_back(c.toJson());
    VelkiraJson stored = VelkiraJson::object();
    stored["codes"] = std::move(codes);
    auto write = VelkiraStorage::setJson(kFeatureCodesKey, std::move(stored));
    co_await write;
  } catch (...) {
    // The change stays in memory for this run.
  }
}

}  // namespace tavrin
