#pragma once
// placeCall: where every outgoing call of the program starts (the dialer, its
// redial and feature codes, the call buttons of the history).
#include <memory>
#include <optional>
#include <string>

#include "platform/async/task.h"
#include "platform/state/container.h"

namespace tavrin {

inline constexpr const char* kNoRegisteredAccount = "No hay ninguna cuenta registrada";
inline constexpr const char* kCallFailedPrefix = "No se pudo llamar: ";

// Places a call to number (non-empty, trimmed by the caller) on lineId, or on
// the default call line when lineId is none or not registered. Completes with
// true when the call was placed; the number is then remembered with the line
// actually used (LastLineNotifier).
//
// Failures are told in error toasts (toastSinkProvider): "No hay ninguna cuenta
// registrada" when there is no line at all (call control is not asked), and
// "No se pudo llamar: " with call control's message when it refuses — that one
// only while the calling screen still lives. screen is the calling screen's
// life token (expired once the screen is gone).
//
// ref is read only before the call is awaited.
platform::Task<bool> placeCall(std::weak_ptr<const void> screen, platform::state::Container& ref,
                               std::string number, std::optional<std::string> lineId);

}  // namespace tavrin
