#pragma once
// What an earlier run of the program leaves behind, seeded through the
// application's own data layer: a central at a local kamailio and lines on it.
// Header only: only the test executables link the application.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/features/account/data/account_repository.h"
#include "src/features/account/data/file_secret_store.h"
#include "src/features/account/data/memory_secret_store.h"
#include "src/features/centrals/data/centrals_notifier.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/kamailio_bindings.h"
#include "tests/velkira/storage/storage_test_env.h"

namespace testing_support {

// A central "pbx-1" at the kamailio and one line "acc-<user>" per user on it,
// registering at start (or left off, switched off by the operator), their
// passwords in the owner-only file.
inline void storeLines(const StorageTestEnv& env, const Kamailio& kamailio,
                       const std::vector<std::string>& users,
                       const std::string& password = "secreto", bool registerAtStart = true) {
  tavrin::Central c;
  c.id = "pbx-1";
  c.name = "Central de prueba";
  c.domain = "127.0.0.1";
  c.port = kamailio.port();
  auto centrals = tavrin::CentralsNotifier::create();
  awaitTask(centrals->firstLoad());
  awaitTask(centrals->save(c));
  auto repo = tavrin::AccountRepository::create(
      std::make_shared<tavrin::MemorySecretStore>(),
      std::make_shared<tavrin::FileSecretStore>(
          (env.dataDir / tavrin::FileSecretStore::kFileName).string()),
      [] { return platform::Task<bool>::ready(true); }, tavrin::writePasswordStorageMode);
  ASSERT_TRUE(awaitTask(repo->setPlainStorage(true)).isSuccess());
  awaitTask(tavrin::writePasswordStorageMode(true));
  for (const auto& user : users) {
    tavrin::SipAccount a;
    a.id = "acc-" + user;
    a.username = user;
    a.domain = c.domain;
    a.port = c.port;
    ASSERT_TRUE(
        awaitTask(repo->save(tavrin::SipAccountModel(a, registerAtStart, "pbx-1"), password))
            .isSuccess());
  }
  StorageTestEnv::settle();
}

// How many of the users' lines kamailio holds a binding for.
inline int boundLines(Kamailio& kamailio, const std::vector<std::string>& users) {
  int n = 0;
  for (const auto& u : users) n += engine_test::bindingsOf(kamailio, "acc-" + u);
  return n;
}

}  // namespace testing_support
