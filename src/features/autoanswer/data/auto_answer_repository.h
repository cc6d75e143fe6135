#pragma once
// The answering machine's state holders and providers: the configuration of
// every line (autoAnswerProvider), the greeting library (greetingsProvider) and
// each line's greeting (lineGreetingProvider).
//
// For now both holders live in memory only: nothing is read from or written to
// the settings store yet ("tavrin_auto_answer", "tavrin_greetings"), so every
// line starts with the default configuration (answering machine off) and the
// library starts empty, which leaves every line without a greeting.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/autoanswer/domain/auto_answer.h"
#include "tavrin_sip/src/ordered_map.h"

namespace tavrin {

// Line id -> the line's answering machine; a line without an entry has the
// default configuration.
class AutoAnswerNotifier : public platform::state::Notifier<OrderedMap<AutoAnswerConfig>> {
 public:
  AutoAnswerNotifier();

  // The line's configuration, or the default one.
  AutoAnswerConfig of(const std::string& lineId) const;
  // Puts the configuration for the line (the state changes at once).
  platform::Task<void> save(std::string lineId, AutoAnswerConfig config);
};

inline const platform::state::NotifierProvider<AutoAnswerNotifier> autoAnswerProvider{
    "autoAnswerProvider",
    [](platform::state::Ref&) { return std::make_shared<AutoAnswerNotifier>(); }};

class GreetingsNotifier : public platform::state::Notifier<GreetingLibrary> {
 public:
  explicit GreetingsNotifier(GreetingLibrary initial = {});
};

inline const platform::state::NotifierProvider<GreetingsNotifier> greetingsProvider{
    "greetingsProvider",
    [](platform::state::Ref&) { return std::make_shared<GreetingsNotifier>(); }};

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
