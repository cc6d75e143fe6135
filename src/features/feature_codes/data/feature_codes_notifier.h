#pragma once
// FeatureCodesNotifier: every feature-code entry (the general codes and the
// entries of all centrals) in one ordered list, kept under the settings key
// "tavrin_feature_codes" as {"codes": [code, ...]}.
//
// Until the stored list has loaded, and while nothing is stored, the list is
// the built-in one. A stored list is taken as it is, even when empty: the
// built-in codes come back only through resetToDefaults. The load happens once,
// when the holder is created; nobody waits for it. Every change replaces the
// state, tells the watchers and then rewrites the whole list; write errors are
// swallowed and the change stays in memory.
//
// A stored element that cannot be read (not an object, or a field of the wrong
// type) is skipped and the others are kept, so that one damaged entry does not
// throw away every central's codes at the next change.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/feature_codes/domain/feature_code.h"

namespace tavrin {

inline constexpr const char* kFeatureCodesKey = "tavrin_feature_codes";

class FeatureCodesNotifier : public platform::state::Notifier<std::vector<FeatureCode>> {
 public:
  FeatureCodesNotifier();

  // A holder whose load of the stored list has started.
  static std::shared_ptr<FeatureCodesNotifier> create();

  // Replaces the first entry with the same id and centralId in place, else
  // appends it: creating, editing, overriding and hiding all go through here.
  platform::Task<void> save(FeatureCode code);
  // Removes every entry with that id and centralId. Removing a central's entry
  // with a general code's id brings the general code back in that central.
  // ("delete" is a C++ keyword.)
  platform::Task<void> remove(std::string id, std::optional<std::string> centralId);
  // Removes every entry of that central.
  platform::Task<void> removeCentral(std::string centralId);
  // The built-in list followed by every current entry of a central, in order.
  platform::Task<void> resetToDefaults();
  // Replace: the list becomes the imported one. Merge: the current entries
  // whose (centralId, id) is imported are dropped and the imported list is
  // appended. Returns the number of imported codes.
  platform::Task<int> import(std::vector<FeatureCode> codes, bool replace);

 private:
  static platform::Task<void> load(std::weak_ptr<FeatureCodesNotifier> weak);
  platform::Task<void> change(std::vector<FeatureCode> next);
  static platform::Task<void> persist(std::vector<FeatureCode> list);
};

inline const platform::state::NotifierProvider<FeatureCodesNotifier> featureCodesProvider{
    "featureCodesProvider", [](platform::state::Ref&) { return FeatureCodesNotifier::create(); }};

}  // namespace tavrin
