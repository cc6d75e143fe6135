#pragma once
// Calls a function on the UI thread's main loop whenever a descriptor has
// something to read. The watch is level-triggered: it fires again on every
// loop iteration while data waits, so the function must read it, or pause the
// watch (cancel it and start another later).
#include <functional>
#include <memory>

namespace platform {

class ReadableWatch {
 public:
  ReadableWatch() = default;
  ReadableWatch(const ReadableWatch&) = delete;
  ReadableWatch& operator=(const ReadableWatch&) = delete;
  ReadableWatch(ReadableWatch&& other) noexcept;
  ReadableWatch& operator=(ReadableWatch&& other) noexcept;
  ~ReadableWatch() { cancel(); }

  // Watches fd (which stays the caller's: it is never closed here).
  static ReadableWatch start(int fd, std::function<void()> fn);

  void cancel();
  // False once cancelled, or once the descriptor was closed under it (the
  // watch ends by itself then).
  bool active() const;
  int fd() const { return fd_; }

 private:
  unsigned id_ = 0;
  int fd_ = -1;
};

}  // namespace platform
