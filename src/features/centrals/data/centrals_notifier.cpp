#include "src/features/centrals/data/centrals_notifier.h"

#include <algorithm>
#include <set>
#include <utility>

#include "src/features/diagnostics/data/diagnostic_log.h"
#include "velkira/src/storage/velkira_storage.h"

namespace tavrin {

CentralsNotifier::CentralsNotifier() : platform::state::Notifier<std::vector<Central>>({}) {}

std::shared_ptr<CentralsNotifier> CentralsNotifier::create() {
  auto notifier = std::make_shared<CentralsNotifier>();
  platform::detach(load(notifier));
  return notifier;
}

platform::Task<void> CentralsNotifier::load(std::weak_ptr<CentralsNotifier> weak) {
  std::optional<VelkiraJson> stored;
  bool readFailed = false;
  try {
    stored = co_await VelkiraStorage::getJson(kCentralsKey);
  } catch (...) {
    readFailed = true;
  }
  auto self = weak.lock();
  if (!self) co_return;
  if (readFailed) self->loadIncomplete_ = true;
  if (stored && self->mounted()) {
    auto list = stored->find("centrals");
    if (list == stored->end() || !list->is_array()) {
      self->loadIncomplete_ = true;
    } else {
      std::vector<Central> loaded;
      int skipped = 0;
      for (const auto& element : *list) {
        if (!element.is_object()) {
          ++skipped;
          continue;
        }
        try {
          loaded.push_back(Central::fromJson(element));
        } catch (...) {
          ++skipped;
        }
      }
      if (skipped > 0) {
        self->loadIncomplete_ = true;
        logDiagnostic("Error", "Centrales: " + std::to_string(skipped) +
                                   " guardada(s) no se pudieron leer; se conservan sin cambios");
      }
      self->setState(std::move(loaded));
    }
  }
  self->firstLoad_.complete();
}

std::optional<Central> CentralsNotifier::byId(const std::optional<std::string>& id) const {
  if (!id) return std::nullopt;
  for (const auto& c : state()) {
    if (c.id == *id) return c;
  }
  return std::nullopt;
}

platform::Task<void> CentralsNotifier::save(Central central) {
  std::vector<Central> next = state();
  auto it =
      std::find_if(next.begin(), next.end(), [&](const Central& c) { return c.id == central.id; });
  if (it != next.end()) {
    *it = std::move(central);
  } else {
    next.push_back(std::move(central));
  }
  return change(std::move(next));
}

platform::Task<void> CentralsNotifier::remove(std::string id) {
  std::vector<Central> next = state();
  std::erase_if(next, [&](const Central& c) { return c.id == id; });
  return change(std::move(next));
}

platform::Task<int> CentralsNotifier::import(std::vector<Central> centrals, bool replace) {
  const int count = static_cast<int>(centrals.size());
  std::vector<Central> next;
  if (!replace) {
    std::set<std::string> ids;
    for (const auto& c : centrals) ids.insert(c.id);
    for (const auto& c : state()) {
      if (!ids.count(c.id)) next.push_back(c);
    }
  }
  for (auto& c : centrals) next.push_back(std::move(c));
  co_await change(std::move(next));
  co_return count;
}

platform::Task<void> CentralsNotifier::change(std::vector<Central> next) {
  // The operator's change: from now on the list in memory is the one to keep.
  loadIncomplete_ = false;
  setState(next);
  return persist(std::move(next));
}

platform::Task<void> CentralsNotifier::persist(std::vector<Central> list) {
  try {
    VelkiraJson centrals = VelkiraJson::array();
    for (const auto& c : list) centrals.push_back(c.toJson());
    VelkiraJson stored = VelkiraJson::object();
    stored["centrals"] = std::move(centrals);
    co_await VelkiraStorage::setJson(kCentralsKey, std::move(stored));
  } catch (...) {
    // The change stays in memory for this run.
  }
}

}  // namespace tavrin
