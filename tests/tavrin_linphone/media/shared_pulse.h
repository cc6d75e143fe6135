#pragma once
// One private PulseAudio server for a whole test program, started before its
// first test and stopped after its last. The library's sound layer keeps the
// first server it reached for the rest of the process, so every suite of the
// program has to share that one.
#include <gtest/gtest.h>

#include <memory>

#include "tests/tavrin_linphone/media/private_pulse.h"

namespace media_test {

class SharedPulse : public ::testing::Environment {
 public:
  void SetUp() override { server_ = std::make_unique<PrivatePulse>(); }
  void TearDown() override { server_.reset(); }

  // The running server; only between the program's set-up and tear-down.
  static PrivatePulse& server();

 private:
  std::unique_ptr<PrivatePulse> server_;
};

// Registered once per program, whichever test files include this.
inline SharedPulse* const sharedPulse =
    static_cast<SharedPulse*>(::testing::AddGlobalTestEnvironment(new SharedPulse));

inline PrivatePulse& SharedPulse::server() {
  return *sharedPulse->server_;
}

}  // namespace media_test
