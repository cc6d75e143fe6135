#pragma once
// One program per data directory. The application is not a unique one (two
// programs on two data directories may run side by side), but two on the same
// data would register every line twice and write the same databases, each
// with its own copy of the settings in memory.
//
// The first program takes a write lock (fcntl) on "tavrin.lock" in the data
// directory and keeps it for its whole run; the kernel drops it when the
// process ends, however it ends. A later start on the same data finds the
// lock taken, asks the kernel which process holds it, signals that process
// (SIGUSR1) to bring its window forward, and ends without touching the data.
//
// The holder's identity comes from the kernel's lock table, not from the
// file's content, so nothing another program wrote there is believed.
#include <functional>
#include <string>

namespace tavrin {

inline constexpr const char* kInstanceLockName = "tavrin.lock";

class AppInstanceLock {
 public:
  // Claims dataDir for this process: true when it holds the lock now (or
  // when no lock can be made there, so the program still starts). False
  // when another running program holds it; that one was asked to come
  // forward. raise: what this process does when a later start asks it.
  static bool claim(const std::string& dataDir, std::function<void()> raise);
};

}  // namespace tavrin
