#pragma once
// CentralsNotifier: the ordered list of centrals, kept under the settings key
// "tavrin_centrals" as {"centrals": [central, ...]}.
//
// The stored list is loaded once, when the holder is created; nothing waits
// for it except those who await firstLoad(). Every change replaces the state,
// tells the watchers and then rewrites the whole list; write errors are
// swallowed and the change stays in memory.
//
// A stored element that cannot be read (not an object, or a field of the wrong
// type) is skipped and the others are kept. Such a load, or one whose stored
// value could not be read at all, counts as incomplete: until the operator
// changes the list (save, remove, import) nothing may rewrite the key on its
// own, or the unreadable centrals would be lost for good; the accounts
// controller checks loadIncomplete() before it creates centrals by itself.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/centrals/domain/central.h"

namespace tavrin {

inline constexpr const char* kCentralsKey = "tavrin_centrals";

class CentralsNotifier : public platform::state::Notifier<std::vector<Central>> {
 public:
  CentralsNotifier();

  // A holder whose load of the stored list has started.
  static std::shared_ptr<CentralsNotifier> create();

  // Completes once, when the first load has finished, whatever it found.
  platform::Task<void> firstLoad() const { return firstLoad_.task(); }
  // The stored value existed but some or all of it could not be read, and the
  // operator has not changed the list since.
  bool loadIncomplete() const { return loadIncomplete_; }

  // The first central with that id; none for none or an unknown id.
  std::optional<Central> byId(const std::optional<std::string>& id) const;

  // Replaces the first central with the same id in place, else appends it.
  platform::Task<void> save(Central central);
  // Removes every central with that id (and rewrites the list even when none
  // had it). "delete" is a C++ keyword.
  platform::Task<void> remove(std::string id);
  // Replace: the list becomes the imported one. Merge: the current centrals
  // whose ids are imported are dropped and the imported list is appended.
  // Returns the number of imported centrals.
  platform::Task<int> import(std::vector<Central> centrals, bool replace);

 private:
  static platform::Task<void> load(std::weak_ptr<CentralsNotifier> weak);
  platform::Task<void> change(std::vector<Central> next);
  static platform::Task<void> persist(std::vector<Central> list);

  platform::Completer<void> firstLoad_;
  bool loadIncomplete_ = false;
};

inline const platform::state::NotifierProvider<CentralsNotifier> centralsProvider{
    "centralsProvider", [](platform::state::Ref&) { return CentralsNotifier::create(); }};

// The central chosen in the central filter chip, or none for all. In memory
// only, for the whole run.
inline const platform::state::StateProvider<std::optional<std::string>> centralFilterProvider =
    platform::state::makeStateProvider<std::optional<std::string>>("centralFilterProvider",
                                                                   std::nullopt);

}  // namespace tavrin
