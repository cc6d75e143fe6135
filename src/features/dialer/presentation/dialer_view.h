#pragma once
// What the dialer shows besides its number: the line a call will use, the
// chip's text, what is enabled and the tooltips. No gtkmm.
#include <functional>
#include <optional>
#include <string>
#include "src/features/dialer/presentation/dial_number.h"

#include "platform/async/task.h"
#include "platform/state/container.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/call/presentation/sip_state.h"
#include "src/features/history/domain/call_log_entry.h"

namespace tavrin {

struct DialerView {
  // The line a call takes: the dialer line while it is registered, else the
  // default call line; none when neither exists.
  std::optional<SipAccount> line;
  bool lineIsDefault = false;
  std::string chipText;    // "Llamar con X (por defecto) · llamando"
  bool chipPicks = false;  // more than one registered line: the chip opens the picker
  bool canCall = false;    // there is a line and it is not dialling
  bool canRedial = false;
  std::string redialTooltip;  // "Volver a llamar a …"
  std::optional<CallLogEntry> lastOutgoing;
};

DialerView dialerView(const SipState& sip, const std::optional<std::string>& dialLineId,
                      const std::vector<SipAccountModel>& accounts,
                      const std::optional<SipAccount>& defaultLine,
                      const std::optional<CallLogEntry>& lastOutgoing);

// The same from the container's providers.
DialerView dialerView(platform::state::Container& ref);

// "Agregar 123 a la agenda", or the hint to dial a number first.
std::string addContactTooltip(const std::string& number);

// Text with spaces and tabs cut from both ends.
std::string trimmed(const std::string& text);

// The hooks the dialer calls for screens that live elsewhere: the feature-code
// picker (digits to dial, or none) for a central, and the new-contact editor
// with a first number. Without a hook installed nothing happens.
using DialerFeatureCodePicker =
    std::function<platform::Task<std::optional<std::string>>(std::optional<std::string> centralId)>;
using DialerAddContact = std::function<void(std::string number)>;

inline const platform::state::Provider<DialerFeatureCodePicker> dialerFeatureCodePickerProvider{
    "dialerFeatureCodePickerProvider", [](platform::state::Ref&) -> DialerFeatureCodePicker {
      return [](std::optional<std::string>) {
        return platform::Task<std::optional<std::string>>::ready(std::nullopt);
      };
    }};

inline const platform::state::Provider<DialerAddContact> dialerAddContactProvider{
    "dialerAddContactProvider",
    [](platform::state::Ref&) -> DialerAddContact { return [](std::string) {}; }};

}  // namespace tavrin
