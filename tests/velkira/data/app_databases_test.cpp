// With the application's own configuration, an entity is saved into the same
// database file that a repository's fixed policy reads from: the records of the
// application (contacts, call log) in tavrin_app.db, the accounts beside the
// settings table in tavrin_settings.db.
#include <gtest/gtest.h>

#include "tests/support/run_loop.h"
#include "tests/velkira/data/test_note.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/data/velkira_data.h"
#include "velkira/src/storage/velkira_storage.h"

using testing_support::awaitTask;
using testing_support::StorageTestEnv;
using testing_support::TestNote;

TEST(AppDatabases, WhatAnEntitySavesIsWhatItsRepositoryReads) {
  struct Case {
    StorageStrategy strategy;
    const char* table;
    const char* database;
  } cases[] = {
      {StorageStrategy::localOnly, "contacts", "tavrin_app.db"},
      {StorageStrategy::localOnly, "call_log", "tavrin_app.db"},
      {StorageStrategy::forSettings, "sip_accounts", "tavrin_settings.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    StorageTestEnv env;
    TestNote note("id-1", "guardado", std::nullopt, c.table, c.strategy);
    ASSERT_EQ(note.databaseName(), std::optional<std::string>(c.database));
    awaitTask(VelkiraData::save(note));

    // The repository side: a constant policy naming the file, as the stores read it.
    const StoragePolicy readPolicy(c.strategy, StorageDriverType::sqlite, RemoteSyncType::none, c.table, 30,
                                   c.database);
    auto read = awaitTask(VelkiraData::getAll<TestNote>(&TestNote::fromJson, readPolicy));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].text(), "guardado");

    env.restart();
    auto afterRestart = awaitTask(VelkiraData::getAll<TestNote>(&TestNote::fromJson, readPolicy));
    EXPECT_EQ(afterRestart.size(), 1u);
    StorageTestEnv::settle();
    auto rows = StorageTestEnv::query(env.db(c.database), std::string("SELECT id FROM ") + c.table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "id-1");
  }
}

TEST(AppDatabases, TheSettingsTableLivesInTheSettingsDatabase) {
  StorageTestEnv env;
  awaitTask(VelkiraStorage::set<std::string>("tavrin_prueba", "valor"));
  StorageTestEnv::settle();
  auto rows = StorageTestEnv::query(env.db("tavrin_settings.db"),
                                    "SELECT key FROM velkira_settings WHERE key = 'tavrin_prueba'");
  EXPECT_EQ(rows.size(), 1u);
  if (std::filesystem::exists(env.db("tavrin_app.db"))) {
    EXPECT_TRUE(StorageTestEnv::query(env.db("tavrin_app.db"),
                                      "SELECT name FROM sqlite_master WHERE name = 'velkira_settings'")
                    .empty());
  }
}
