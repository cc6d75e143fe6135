#include "src/features/outgoing/presentation/call_actions.h"

#include <utility>

#include "src/features/account/presentation/call_account.h"
#include "src/features/outgoing/presentation/line_picker.h"
#include "src/features/call/presentation/sip_controller.h"
#include "src/features/call/presentation/toast_sink.h"

namespace tavrin {

platform::Task<bool> placeCall(std::weak_ptr<const void> screen, platform::state::Container& ref,
                               std::string number, std::optional<std::string> lineId) {
  SipController& controller = ref.notifier(sipControllerProvider);
  if (!lineId || !controller.state().isRegistered(*lineId)) {
    const auto& fallback = ref.read(callAccountProvider);
    lineId = fallback ? std::optional<std::string>(fallback->id) : std::nullopt;
  }
  std::shared_ptr<ToastSink> toasts = ref.read(toastSinkProvider);
  if (!lineId) {
    toasts->show(kNoRegisteredAccount, ToastType::error);
    co_return false;
  }
  // Everything needed after the call is taken now: the container is not
  // touched once the call is under way.
  auto lastLines = std::static_pointer_cast<LastLineNotifier>(
      ref.notifier(lastLineByNumberProvider).shared_from_this());

  auto calling = controller.call(number, *lineId);
  Result<SipCall> result = co_await calling;
  if (const Failure* failure = result.failure()) {
    if (!screen.expired()) toasts->show(kCallFailedPrefix + failure->message(), ToastType::error);
    co_return false;
  }
  if (lastLines->mounted()) lastLines->remember(std::move(number), std::move(*lineId));
  co_return true;
}

}  // namespace tavrin
