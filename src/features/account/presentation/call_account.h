#pragma once
// The line outgoing calls use by default: the registered line the operator
// chose (kept under "tavrin_call_account_id"), else the first registered line
// in the accounts' order, else none.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "tavrin_sip/src/sip_account.h"

namespace tavrin {

inline constexpr const char* kCallAccountIdKey = "tavrin_call_account_id";

class SelectedCallAccountNotifier : public platform::state::Notifier<std::optional<std::string>> {
 public:
  SelectedCallAccountNotifier();
  // A holder whose read of the stored choice has started.
  static std::shared_ptr<SelectedCallAccountNotifier> create();

  // Takes the choice at once and stores it without waiting.
  void select(std::string id);

 private:
  static platform::Task<void> load(std::weak_ptr<SelectedCallAccountNotifier> weak);
  bool chosen_ = false;
};

inline const platform::state::NotifierProvider<SelectedCallAccountNotifier>
    selectedCallAccountIdProvider{"selectedCallAccountIdProvider", [](platform::state::Ref&) {
                                    return SelectedCallAccountNotifier::create();
                                  }};

std::optional<SipAccount> computeCallAccount(platform::state::Ref& ref);

inline const platform::state::Provider<std::optional<SipAccount>> callAccountProvider{
    "callAccountProvider", [](platform::state::Ref& ref) { return computeCallAccount(ref); }};

}  // namespace tavrin
