// Saving many models as one write (an import): beside the table's other rows
// or in place of them, each model's row as it was given, one savedLocal
// event for each once the write succeeded; and a write that fails at any
// row leaves the table as it was, emptying included, and tells nobody.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/run_loop.h"
#include "tests/velkira/data/test_note.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/data/velkira_data.h"

using testing_support::awaitTask;
using testing_support::StorageTestEnv;
using testing_support::TestNote;

namespace {

const StoragePolicy kSaveAllNotes(StorageStrategy::localOnly, StorageDriverType::sqlite,
                                  RemoteSyncType::none, "notes");

std::map<std::string, std::string> savedNotes() {
  std::map<std::string, std::string> out;
  const std::vector<TestNote> listed =
      awaitTask(VelkiraData::getAll<TestNote>(TestNote::fromJson, kSaveAllNotes));
  for (const TestNote& n : listed) {
    out[n.id()] = n.text();
  }
  return out;
}

std::shared_ptr<const std::vector<TestNote>> manyNotes(int count, const std::string& text) {
  auto out = std::make_shared<std::vector<TestNote>>();
  for (int i = 0; i < count; ++i) out->emplace_back("n-" + std::to_string(i), text);
  out->emplace_back("b", "b nueva");
  return out;
}

std::size_t savedLocalEvents(const std::function<void()>& action) {
  std::size_t seen = 0;
  auto sub = VelkiraData::events().listen([&](const PersistenceEvent& e) {
    if (e.stage == PersistenceStage::savedLocal) ++seen;
  });
  action();
  platform::drainMicrotasks();
  return seen;
}

class SaveAllTest : public ::testing::Test {
 protected:
  SaveAllTest() {
    awaitTask(VelkiraData::save(TestNote("a", "a antes")));
    awaitTask(VelkiraData::save(TestNote("b", "b antes")));
  }
  StorageTestEnv env;
};

TEST_F(SaveAllTest, BesideTheOtherRowsOrInTheirPlace) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "beside");
    if (replace) awaitTask(VelkiraData::save(TestNote("a", "a antes")));
    const std::size_t events = savedLocalEvents([&] {
      awaitTask(VelkiraData::saveAll(manyNotes(3000, "nueva"), kSaveAllNotes, replace), 60000);
    });
    EXPECT_EQ(events, 3001u);
    const auto rows = savedNotes();
    EXPECT_EQ(rows.size(), replace ? 3001u : 3002u);
    EXPECT_EQ(rows.count("a"), replace ? 0u : 1u);
    EXPECT_EQ(rows.at("b"), "b nueva");
    EXPECT_EQ(rows.at("n-0"), "nueva");
    EXPECT_EQ(rows.at("n-2999"), "nueva");
  }
}

TEST_F(SaveAllTest, AWriteThatFailsAtAnyRowLeavesTheTableAsItWasAndTellsNobody) {
  StorageTestEnv::settle();
  // The table refuses one row, as a full disk would refuse a page.
  for (const char* refused : {"n-0", "n-1500", "b"}) {
    SCOPED_TRACE(refused);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(env.db("tavrin_app.db").c_str(), &db), SQLITE_OK);
    const std::string trigger =
        std::string(
            "DROP TRIGGER IF EXISTS refuse; CREATE TRIGGER refuse BEFORE INSERT ON notes "
            "WHEN NEW.id = '") +
        refused + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    ASSERT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    for (bool replace : {false, true}) {
      const std::size_t events = savedLocalEvents([&] {
        auto saving = VelkiraData::saveAll(manyNotes(3000, "nueva"), kSaveAllNotes, replace);
        testing_support::runUntil([&] { return saving.isDone(); }, 60000);
        EXPECT_TRUE(saving.isFailed());
        (void)saving.error();
      });
      EXPECT_EQ(events, 0u);
      EXPECT_EQ(savedNotes(),
                (std::map<std::string, std::string>{{"a", "a antes"}, {"b", "b antes"}}))
          << (replace ? "replace" : "beside");
    }
  }
}

}  // namespace
