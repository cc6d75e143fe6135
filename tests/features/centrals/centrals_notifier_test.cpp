/*
 * Runs CentralsNotifier against real test storage: each change shows in the state and is written
 * as one JSON value under kCentralsKey, and a new notifier after a restart must read the same list
 * back. The later tests store damaged values and check that what can be read is loaded, that
 * loadIncomplete reports the loss, and that only a change made on purpose rewrites the key. The
 * last test covers the filter provider alone.
 */
#include "src/features/centrals/data/centrals_notifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_loop.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

using namespace tavrin;
using testing_support::awaitTask;
using testing_support::StorageTestEnv;

namespace {

// Port and transport keep their defaults, which appear in the stored JSON as 5060 and udp.
Central storedCentral(std::string id, std::string domain) {
  Central c;
  c.id = std::move(id);
  c.domain = std::move(domain);
  return c;
}

std::vector<std::string> ids(const std::vector<Central>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.id);
  return out;
}

// Reads the key past the notifier, so it shows what was written and not what the state holds. A
// missing key gives an empty JSON value, which then fails the comparison.
VelkiraJson stored() {
  return awaitTask(VelkiraStorage::getJson(kCentralsKey)).value_or(VelkiraJson());
}

std::shared_ptr<CentralsNotifier> loaded() {
  auto n = CentralsNotifier::create();
  awaitTask(n->firstLoad());
  return n;
}

}  // namespace

TEST(CentralsNotifier, ChangesRewriteTheWholeListAndSurviveARestart) {
  StorageTestEnv env;
  auto n = loaded();
  EXPECT_TRUE(n->state().empty());
  EXPECT_FALSE(n->loadIncomplete());

  // The task is kept and not awaited yet, so the next check sees the state before the write is
  // waited for.
  auto write = n->save(storedCentral("pbx-1", "a"));
  EXPECT_EQ(ids(n->state()), std::vector<std::string>{"pbx-1"}) << "the state changes at once";
  awaitTask(write);
  awaitTask(n->save(storedCentral("pbx-2", "b")));
  Central edited = storedCentral("pbx-1", "a2");
  edited.name = "Oficina";
  awaitTask(n->save(edited));
  EXPECT_EQ(ids(n->state()), (std::vector<std::string>{"pbx-1", "pbx-2"})) << "edited in place";
  EXPECT_EQ(n->byId("pbx-1")->domain, "a2");
  EXPECT_EQ(n->byId(std::nullopt), std::nullopt);
  EXPECT_EQ(n->byId("nope"), std::nullopt);
  EXPECT_EQ(stored().dump(),
            R"({"centrals":[{"id":"pbx-1","name":"Oficina","domain":"a2","port":5060,)"
            R"("transport":"udp"},{"id":"pbx-2","domain":"b","port":5060,"transport":"udp"}]})");

  awaitTask(n->remove("pbx-2"));
  env.restart();
  auto next = loaded();
  EXPECT_EQ(ids(next->state()), std::vector<std::string>{"pbx-1"});
  EXPECT_EQ(next->byId("pbx-1")->name, "Oficina");
}

TEST(CentralsNotifier, ImportMergesOrReplaces) {
  StorageTestEnv env;
  auto n = loaded();
  awaitTask(n->save(storedCentral("a", "1")));
  awaitTask(n->save(storedCentral("b", "2")));
  awaitTask(n->save(storedCentral("c", "3")));

  // Merging takes out the old b and appends the imported ones in their order: a, b, c with b, d
  // gives a, c, b, d. The result counts the imported centrals, 2, not the 4 now listed.
  EXPECT_EQ(awaitTask(n->import({storedCentral("b", "new"), storedCentral("d", "4")}, false)), 2);
  EXPECT_EQ(ids(n->state()), (std::vector<std::string>{"a", "c", "b", "d"}));
  EXPECT_EQ(n->byId("b")->domain, "new");

  EXPECT_EQ(awaitTask(n->import({storedCentral("x", "9")}, true)), 1);
  EXPECT_EQ(ids(n->state()), std::vector<std::string>{"x"});
  EXPECT_EQ(stored()["centrals"].size(), 1u);
}

TEST(CentralsNotifier, MissingOrOddValuesLoadAsEmpty) {
  StorageTestEnv env;
  // An object stands where the list should be. The state is empty as on a first run, but
  // loadIncomplete tells the two apart: it is false when the key was never written.
  awaitTask(VelkiraStorage::setJson(kCentralsKey, VelkiraJson::parse(R"({"centrals":{}})")));
  env.restart();
  auto n = loaded();
  EXPECT_TRUE(n->state().empty());
  EXPECT_TRUE(n->loadIncomplete());
}

// One unreadable element (a port stored as text) used to fail the whole load;
// the start-up then made new centrals for every account and overwrote the key.
TEST(CentralsNotifier, ABadElementIsSkippedAndTheStoredValueIsKept) {
  StorageTestEnv env;
  // Two of the four elements cannot be read: pbx-2 has its port as text, and 7 is no object. pbx-3
  // lacks only fields that have defaults, so it loads.
  const VelkiraJson value = VelkiraJson::parse(
      R"({"centrals":[{"id":"pbx-1","name":"Uno","domain":"a","port":5060,"transport":"udp"},)"
      R"({"id":"pbx-2","name":"Dos","domain":"b","port":"5060","transport":"udp"},)"
      R"(7,{"id":"pbx-3","domain":"c"}]})");
  awaitTask(VelkiraStorage::setJson(kCentralsKey, value));
  env.restart();

  auto n = loaded();
  EXPECT_EQ(ids(n->state()), (std::vector<std::string>{"pbx-1", "pbx-3"}));
  EXPECT_EQ(n->byId("pbx-1")->title(), "Uno");
  EXPECT_TRUE(n->loadIncomplete());
  // Lets pending storage work finish first, so a write started by the load would show in the
  // comparison.
  StorageTestEnv::settle();
  EXPECT_EQ(stored(), value) << "loading never rewrites the key";

  // The operator's own change is the one that may rewrite it.
  awaitTask(n->save(storedCentral("pbx-4", "d")));
  EXPECT_FALSE(n->loadIncomplete());
  // The two centrals that could be read plus pbx-4; the unreadable elements are gone from the key
  // once it is rewritten.
  EXPECT_EQ(stored()["centrals"].size(), 3u);
}

TEST(CentralFilter, StartsWithAllCentrals) {
  platform::state::Container container;
  EXPECT_EQ(container.read(centralFilterProvider), std::nullopt);
  container.notifier(centralFilterProvider).set("pbx-1");
  EXPECT_EQ(container.read(centralFilterProvider), "pbx-1");
}
