#pragma once
// SipEngineStatus: whether the engine can work at all, for the operator's
// health checks. The library is opened lazily, so before the first operation
// that needs it the engine is idle; after that it runs, or it failed with the
// loader's or the library's own error (kept until a later attempt succeeds).
#include <optional>
#include <string>

namespace tavrin {

struct SipEngineStatus {
  enum class State { idle, running, failed, closed };

  State state = State::idle;
  // For failed: why the library could not be opened or started.
  std::optional<std::string> error{};

  bool operator==(const SipEngineStatus&) const = default;
};

}  // namespace tavrin
