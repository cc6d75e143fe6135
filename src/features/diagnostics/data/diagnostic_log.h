#pragma once
// The in-memory record of the current run: the start line, every debug line of
// the application ("App"), unhandled errors ("Error") and call control ("SIP").
// Never written to disk. Bounded, and listeners hear of a burst of additions once.
//
// Everything here is copied into the diagnostic report that operators hand out:
// never log a password, a SIP authentication secret or the vault's text.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/async/listener_list.h"
#include "platform/async/subscription.h"

namespace tavrin {

struct DiagnosticEntry {
  std::chrono::system_clock::time_point time;
  std::string tag;
  std::string message;

  // "HH:MM:SS.mmm [tag] message" in local time.
  std::string toString() const;
};

class DiagnosticLog {
 public:
  static constexpr std::size_t capacity = 5000;

  DiagnosticLog();
  DiagnosticLog(const DiagnosticLog&) = delete;
  DiagnosticLog& operator=(const DiagnosticLog&) = delete;

  // The process-wide log, created on first use.
  static DiagnosticLog& instance();

  void add(const std::string& tag, const std::string& message);

  // A copy, oldest first; later additions do not change it.
  std::vector<DiagnosticEntry> entries() const;
  std::size_t size() const { return entries_.size(); }
  std::chrono::system_clock::time_point startedAt() const { return startedAt_; }

  // "Something changed", delivered after the code that added entries has finished.
  [[nodiscard]] platform::Subscription addListener(std::function<void()> listener);

 private:
  void notifyListeners();

  std::deque<DiagnosticEntry> entries_;
  std::chrono::system_clock::time_point startedAt_;
  bool notifyPending_ = false;
  platform::ListenerList<void()> listeners_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Adds an entry to DiagnosticLog::instance(). Never fails.
void logDiagnostic(const std::string& tag, const std::string& message);

}  // namespace tavrin
