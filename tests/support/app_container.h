#pragma once
// What the feature tests set up again and again on a state container: the
// engine they drive, the accounts' keyring, and waiting for the writes that
// engine events queue.
#include <memory>

#include "platform/async/main_context.h"
#include "platform/state/container.h"
#include "src/features/account/data/account_repository.h"
#include "src/features/call/data/sip_engine_provider.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace testing_support {

// Engine events reach the features in microtasks, which queue storage writes:
// let both land (a write's answer can queue the next one) before looking.
inline void settleApp() {
  for (int i = 0; i < 3; ++i) {
    platform::drainMicrotasks();
    StorageTestEnv::settle();
  }
}

// The container's engine is engine, owned by the test.
inline void useEngine(platform::state::Container& container,
                      std::shared_ptr<tavrin::SipEngine> engine) {
  container.overrideWith(tavrin::sipEngineProvider,
                         [engine](platform::state::Ref&) { return engine; });
}

// Passwords go to keyring, and the choice of the plain-file vault is always
// "no" (never asked, never written).
inline void useKeyringOnly(platform::state::Container& container,
                           std::shared_ptr<tavrin::SecretStore> keyring) {
  container.overrideWith(tavrin::accountRepositoryProvider, [keyring](platform::state::Ref&) {
    return tavrin::AccountRepository::create(
        keyring, nullptr, [] { return platform::Task<bool>::ready(false); },
        [](bool) { return platform::Task<void>::ready(); });
  });
}

}  // namespace testing_support
