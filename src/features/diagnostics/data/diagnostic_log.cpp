#include "src/features/diagnostics/data/diagnostic_log.h"

#include <cstdio>
#include <ctime>

#include "platform/async/clock.h"
#include "platform/async/main_context.h"
#include "platform/core/debug.h"

namespace tavrin {

std::string DiagnosticEntry::toString() const {
  const auto t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));
  return std::string(stamp) + " [" + tag + "] " + message;
}

DiagnosticLog::DiagnosticLog() : startedAt_(platform::now()) {}

DiagnosticLog& DiagnosticLog::instance() {
  // Never destroyed: debug output may still arrive while statics are torn down.
  static DiagnosticLog* log = new DiagnosticLog();
  return *log;
}

void DiagnosticLog::add(const std::string& tag, const std::string& message) {
  entries_.push_back(DiagnosticEntry{platform::now(), tag, message});
  while (entries_.size() > capacity) entries_.pop_front();
  if (notifyPending_) return;
  notifyPending_ = true;
  std::weak_ptr<int> alive = life_;
  platform::scheduleMicrotask([this, alive] {
    if (alive.expired()) return;
    notifyPending_ = false;
    notifyListeners();
  });
}

std::vector<DiagnosticEntry> DiagnosticLog::entries() const {
  return std::vector<DiagnosticEntry>(entries_.begin(), entries_.end());
}

platform::Subscription DiagnosticLog::addListener(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

void DiagnosticLog::notifyListeners() {
  listeners_.notify([](std::exception_ptr e) {
    // A listener's failure must not silence the others; report it outside the log's own path.
    std::fprintf(stderr, "DiagnosticLog listener error: %s\n",
                 platform::describeException(e).c_str());
  });
}

void logDiagnostic(const std::string& tag, const std::string& message) {
  try {
    DiagnosticLog::instance().add(tag, message);
  } catch (...) {
    // Never fails: losing one line beats failing the caller.
  }
}

}  // namespace tavrin
