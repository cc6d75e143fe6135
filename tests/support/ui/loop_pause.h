#pragma once
// The main loop's longest pause while a meter runs: the longest gap between
// the beats of a 2 ms timer of high priority, which is how long a key, a
// frame or a registration refresh would have waited.
#include <glib.h>

#include <algorithm>
#include <chrono>

namespace testing_support {

class LoopPauseMeter {
 public:
  LoopPauseMeter() : last_(std::chrono::steady_clock::now()) {
    id_ = g_timeout_add_full(G_PRIORITY_HIGH, 2, &LoopPauseMeter::beat, this, nullptr);
  }
  ~LoopPauseMeter() { g_source_remove(id_); }
  LoopPauseMeter(const LoopPauseMeter&) = delete;
  LoopPauseMeter& operator=(const LoopPauseMeter&) = delete;

  // The longest pause so far in ms (one still going on counts too).
  double longestMs() {
    beat(this);
    return longest_;
  }

 private:
  static gboolean beat(gpointer self) {
    auto* m = static_cast<LoopPauseMeter*>(self);
    const auto now = std::chrono::steady_clock::now();
    m->longest_ =
        std::max(m->longest_, std::chrono::duration<double, std::milli>(now - m->last_).count());
    m->last_ = now;
    return G_SOURCE_CONTINUE;
  }
  guint id_ = 0;
  std::chrono::steady_clock::time_point last_;
  double longest_ = 0;
};

}  // namespace testing_support
