#include "src/features/dialer/presentation/held_keys.h"

namespace tavrin {

bool HeldKeys::press(unsigned keycode, std::uint32_t timeMs) {
  auto [it, first] = down_.try_emplace(keycode, timeMs);
  if (first) return true;
  // Event times wrap around; the difference of unsigned times does too.
  const std::uint32_t since = timeMs - it->second;
  it->second = timeMs;
  return since > kRepeatWindowMs;
}

void HeldKeys::release(unsigned keycode) {
  down_.erase(keycode);
}

}  // namespace tavrin
