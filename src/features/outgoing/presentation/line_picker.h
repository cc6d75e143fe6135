#pragma once
// How outgoing calls choose their line outside placeCall: the line each dialled
// number was last called with (LastLineNotifier), the dialer's line
// (dialLineIdProvider), the rule a call button follows (resolveCallLine) and
// the line picker "Llamar con" (showLinePicker), which the dialog installs
// through linePickerProvider.
//
// Two lines have names of their own here: the default call line
// (callAccountProvider: the chosen registered line, else the first registered
// one, else none) and the dialer line (dialLineIdProvider).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "tavrin_sip/src/ordered_map.h"
#include "velkira/src/config/config_json.h"

namespace tavrin {

inline constexpr const char* kLastLineByNumberKey = "tavrin_last_line_by_number";

// Dialled number (exactly as given to placeCall) -> the id of the line it was
// last called with successfully. Kept whole as one JSON object under
// kLastLineByNumberKey; entries are never removed (a line that is gone or not
// registered is skipped where the map is read).
class LastLineNotifier : public platform::state::Notifier<OrderedMap<std::string>> {
 public:
  LastLineNotifier();
  // A holder whose load of the stored map has started.
  static std::shared_ptr<LastLineNotifier> create();

  // Completes once, when the load has finished, whatever it found.
  platform::Task<void> firstLoad() const { return firstLoad_.task(); }

  // Records the pair and rewrites the stored map without waiting for it (write
  // errors are dropped). A pair already recorded writes nothing. While the load
  // runs the write waits for it: written then, the map holds the stored pairs
  // too instead of replacing them with this run's few.
  void remember(std::string number, std::string lineId);

 private:
  static platform::Task<void> load(std::weak_ptr<LastLineNotifier> weak);
  void write();
  static platform::Task<void> persist(VelkiraJson map);

  platform::Completer<void> firstLoad_;
  bool loaded_ = false;
  bool writeAfterLoad_ = false;
};

inline const platform::state::NotifierProvider<LastLineNotifier> lastLineByNumberProvider{
    "lastLineByNumberProvider", [](platform::state::Ref&) { return LastLineNotifier::create(); }};

// The line the operator chose for the dialer; memory only, none at start.
inline const platform::state::StateProvider<std::optional<std::string>> dialLineIdProvider =
    platform::state::makeStateProvider<std::optional<std::string>>("dialLineIdProvider",
                                                                   std::nullopt);

// The line a call button uses now: the preferred line when it is registered,
// else the line remembered for the number when that one is, else the default
// call line (none when there is none).
std::optional<std::string> resolveCallLine(platform::state::Container& ref,
                                           const std::string& number,
                                           const std::optional<std::string>& preferredLineId);

// The picker: given the line to propose (or none), completes with the id of
// the line picked, or none when the operator cancelled or dismissed it.
using LinePicker =
    std::function<platform::Task<std::optional<std::string>>(std::optional<std::string> proposed)>;

// The picker dialog installs itself here; without one nothing can be picked
// and every opening completes with none.
inline const platform::state::Provider<LinePicker> linePickerProvider{
    "linePickerProvider", [](platform::state::Ref&) -> LinePicker {
      return [](std::optional<std::string>) {
        return platform::Task<std::optional<std::string>>::ready(std::nullopt);
      };
    }};

platform::Task<std::optional<std::string>> showLinePicker(
    platform::state::Container& ref, std::optional<std::string> proposedLineId);

}  // namespace tavrin
