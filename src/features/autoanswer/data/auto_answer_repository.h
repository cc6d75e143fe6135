#pragma once
// The answering machine's state holders and providers: the configuration of
// every line (autoAnswerProvider, settings key "tavrin_auto_answer"), the
// greeting library (greetingsProvider, "tavrin_greetings") and each line's
// greeting (lineGreetingProvider).
//
// Each holder loads its key once, when the provider creates it, and nothing
// waits for the load; a missing key, a malformed value or a storage error
// leaves what is in memory. Every change replaces the state at once and then
// rewrites the whole key; a failed write leaves the change in memory.
//
// - Configurations: the load keeps the stored entries that are objects and lays
//   the entries saved meanwhile over them; one field of the wrong type (a
//   delay that is text) drops the whole load.
// - Greetings: the load is taken only while the library in memory is empty; a
//   greeting without its path drops the whole load. A greeting's file is only
//   deleted once the library without it (or with its new file) is safely
//   stored: a failed write keeps the file the stored library still names.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/domain/auto_answer.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

inline constexpr const char* kAutoAnswerKey = "tavrin_auto_answer";
inline constexpr const char* kGreetingsKey = "tavrin_greetings";

// Line id -> the line's answering machine; a line without an entry has the
// default configuration (and counts as off).
class AutoAnswerNotifier : public platform::state::Notifier<OrderedMap<AutoAnswerConfig>> {
 public:
  AutoAnswerNotifier();
  // A holder whose load has started.
  static std::shared_ptr<AutoAnswerNotifier> create();

  // The line's configuration, or the default one.
  AutoAnswerConfig of(const std::string& lineId) const;
  // Puts the configuration for the line. Never fails.
  platform::Task<void> save(std::string lineId, AutoAnswerConfig config);
  // Drops the line's entry (its account was deleted). Never fails.
  platform::Task<void> remove(std::string lineId);
  // Every configuration naming the greeting goes back to the general one, in
  // one write; nothing happens when none names it. Never fails.
  platform::Task<void> forgetGreeting(std::string greetingId);

 private:
  static platform::Task<void> load(std::weak_ptr<AutoAnswerNotifier> weak);
  platform::Task<void> store(OrderedMap<AutoAnswerConfig> next);
};

inline const platform::state::NotifierProvider<AutoAnswerNotifier> autoAnswerProvider{
    "autoAnswerProvider", [](platform::state::Ref&) { return AutoAnswerNotifier::create(); }};

// The greeting library.
class GreetingsNotifier : public platform::state::Notifier<GreetingLibrary> {
 public:
  // A holder that loads nothing (create() loads the stored library).
  explicit GreetingsNotifier(GreetingLibrary initial = {});
  static std::shared_ptr<GreetingsNotifier> create();

  // Replaces the greeting with the same id in its place, else appends it; the
  // first greeting of a library without a general one becomes the general one.
  // A replaced greeting's old file is deleted once the write is confirmed and
  // only when the path changed. File errors reach the caller.
  platform::Task<void> save(Greeting greeting);
  // Removes the greeting (the library is left without a general one when it
  // was the general one) and, once the write is confirmed, its file. Nothing
  // when no greeting has the id. ("delete" is a C++ keyword.)
  platform::Task<void> remove(std::string id);
  // Makes the id the general greeting (any id is taken as it is).
  platform::Task<void> setGeneral(std::string id);

 private:
  static platform::Task<void> load(std::weak_ptr<GreetingsNotifier> weak);
  // Replaces the state and writes it; true when the write reached the store.
  platform::Task<bool> store(GreetingLibrary next);
};

inline const platform::state::NotifierProvider<GreetingsNotifier> greetingsProvider{
    "greetingsProvider", [](platform::state::Ref&) { return GreetingsNotifier::create(); }};

// The line's greeting: its own when it chose one that exists, else the general
// one; none when neither exists. Follows the library and the configurations.
inline const platform::state::Family<platform::state::Provider<std::optional<Greeting>>,
                                     std::string>
    lineGreetingProvider{"lineGreetingProvider",
                         [](platform::state::Ref& ref, const std::string& lineId) {
                           const GreetingLibrary& library = ref.watch(greetingsProvider);
                           ref.watch(autoAnswerProvider);
                           return library.forConfig(ref.notifier(autoAnswerProvider).of(lineId));
                         }};

}  // namespace tavrin
