#pragma once
// How an ending call is classified and worded. Pure, so the table can be
// tested without a library.
#include <optional>
#include <string>

#include "tavrin_sip/src/sip_call.h"

namespace tavrin {

struct CallEnd {
  CallState state = CallState::ended;
  std::string reason;
};

// The library's End (and Released) of a call:
//   a local end reason ("603 Decline", "Colgada", "Transferida a …",
//   "Cuenta desregistrada") makes it ended with that reason;
//   a connected call ends "Colgó el otro lado";
//   otherwise the protocol code decides: below 300 ended, else failed, worded
//   with the library's error text ("486 Busy Here"), or "Cancelada" without one.
CallEnd classifyCallEnd(const std::optional<std::string>& localEndReason, bool connected,
                        int protocolCode, const std::optional<std::string>& errorText);

// The library's Error state: ended with the local end reason when there is one;
// else failed with the error text, else the library's message, else "Error".
CallEnd classifyCallError(const std::optional<std::string>& localEndReason,
                          const std::optional<std::string>& errorText,
                          const std::optional<std::string>& message);

}  // namespace tavrin
