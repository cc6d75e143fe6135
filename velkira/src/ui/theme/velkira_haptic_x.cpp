#include "velkira/src/ui/theme/velkira_haptic_x.h"

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<int>, 5>& counts() {
  static std::array<std::atomic<int>, 5> c{};
  return c;
}

int indexOf(VelkiraHaptic kind) {
  int i = static_cast<int>(kind);
  return i >= 0 && i < 5 ? i : 0;
}

}  // namespace

void VelkiraHapticX::trigger(VelkiraHaptic kind) {
  // Selection click and light, medium and heavy impacts have no platform call
  // here; `none` plays nothing either way.
  counts()[indexOf(kind)].fetch_add(1, std::memory_order_relaxed);
}

int VelkiraHapticX::count(VelkiraHaptic kind) {
  return counts()[indexOf(kind)].load(std::memory_order_relaxed);
}

void VelkiraHapticX::resetCounts() {
  for (auto& c : counts()) c.store(0, std::memory_order_relaxed);
}
