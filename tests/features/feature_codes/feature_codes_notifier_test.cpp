#include "src/features/feature_codes/data/feature_codes_notifier.h"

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

FeatureCode storedCode(std::string id, std::string text, std::optional<std::string> centralId = {},
                       bool hidden = false) {
  FeatureCode c;
  c.id = std::move(id);
  c.label = "L " + c.id;
  c.code = std::move(text);
  c.centralId = std::move(centralId);
  c.hidden = hidden;
  return c;
}

// "id" for a general entry, "id@central" for a central's, "!" when hidden.
std::vector<std::string> keys(const std::vector<FeatureCode>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) {
    out.push_back(c.id + (c.centralId ? "@" + *c.centralId : "") + (c.hidden ? "!" : ""));
  }
  return out;
}

std::vector<std::string> builtInKeys() {
  return keys(builtInFeatureCodes());
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::optional<VelkiraJson> stored() {
  StorageTestEnv::settle();
  return awaitTask(VelkiraStorage::getJson(kFeatureCodesKey));
}

void store(const char* json) {
  awaitTask(VelkiraStorage::setJson(kFeatureCodesKey, VelkiraJson::parse(json)));
}

std::optional<FeatureCodeOrigin> originIn(const std::vector<FeatureCode>& all,
                                          const std::string& central, const std::string& id) {
  for (const auto& r : resolveFeatureCodes(all, central)) {
    if (r.code.id == id) return r.origin;
  }
  return std::nullopt;
}

class FeatureCodesTest : public ::testing::Test {
 protected:
  FeatureCodesTest() { build(); }
  ~FeatureCodesTest() override { teardown(); }

  void build() { container = std::make_unique<platform::state::Container>(); }
  void teardown() {
    StorageTestEnv::settle();
    container->dispose();
    platform::drainMicrotasks();
  }
  // The next run of the program on the same files.
  void restart() {
    teardown();
    env.restart();
    build();
  }
  FeatureCodesNotifier& codes() { return container->notifier(featureCodesProvider); }
  const std::vector<FeatureCode>& list() { return container->read(featureCodesProvider); }
  // The holder created and its load landed.
  const std::vector<FeatureCode>& loaded() {
    codes();
    StorageTestEnv::settle();
    return list();
  }

  StorageTestEnv env;
  std::unique_ptr<platform::state::Container> container;
};

}  // namespace

TEST_F(FeatureCodesTest, WithoutAStoredListTheBuiltInOneIsUsedAndNothingIsWritten) {
  EXPECT_EQ(keys(codes().state()), builtInKeys()) << "before the load";
  EXPECT_EQ(keys(loaded()), builtInKeys());
  EXPECT_EQ(stored(), std::nullopt);
}

TEST_F(FeatureCodesTest, StoredValuesThatAreNoListLeaveTheBuiltInOne) {
  for (const char* json : {R"({})", R"({"codes":{}})", R"({"codes":"x"})", R"({"codes":null})"}) {
    SCOPED_TRACE(json);
    store(json);
    restart();
    EXPECT_EQ(keys(loaded()), builtInKeys());
  }
}

TEST_F(FeatureCodesTest, AStoredEmptyListStaysEmptyUntilAReset) {
  store(R"({"codes":[]})");
  restart();
  EXPECT_TRUE(loaded().empty());
  restart();
  EXPECT_TRUE(loaded().empty()) << "the built-in codes do not come back by themselves";

  awaitTask(codes().resetToDefaults());
  EXPECT_EQ(keys(list()), builtInKeys());
  restart();
  EXPECT_EQ(keys(loaded()), builtInKeys());
}

TEST_F(FeatureCodesTest, SaveReplacesByIdAndCentralAndRewritesTheWholeList) {
  loaded();
  FeatureCode edited = builtInFeatureCodes()[1];
  edited.code = "**00";
  awaitTask(codes().save(edited));
  awaitTask(codes().save(storedCode("agent_logout", "*0X", "X")));  // X's override: a second entry
  awaitTask(codes().save(storedCode("custom-1", "123")));           // a new general code
  awaitTask(codes().save(storedCode("agent_logout", "*0Y", "X")));  // X's override edited in place
  EXPECT_EQ(keys(list()), concat(builtInKeys(), {"agent_logout@X", "custom-1"}));
  EXPECT_EQ(list()[1].code, "**00") << "edited in its place";
  EXPECT_EQ(list()[28].code, "*0Y");

  auto value = stored();
  ASSERT_TRUE(value);
  ASSERT_EQ((*value)["codes"].size(), 30u);
  EXPECT_EQ((*value)["codes"][28].dump(),
            R"({"id":"agent_logout","label":"L agent_logout","code":"*0Y","kind":"dial",)"
            R"("group":"Otros","centralId":"X"})");

  restart();
  EXPECT_EQ(keys(loaded()), concat(builtInKeys(), {"agent_logout@X", "custom-1"}));
  EXPECT_EQ(list()[1].code, "**00");
}

TEST_F(FeatureCodesTest, DeletingAndRestoringPerLevel) {
  loaded();
  awaitTask(codes().save(storedCode("forward_on", "*99{}", "X")));
  awaitTask(codes().save(storedCode("pickup", "*8{}", "X", true)));
  awaitTask(codes().save(storedCode("voicemail", "*55", "Y", true)));
  ASSERT_EQ(originIn(list(), "X", "forward_on"), FeatureCodeOrigin::overridden);
  ASSERT_EQ(originIn(list(), "X", "pickup"), FeatureCodeOrigin::hidden);

  // Deleting the general codes: X's override becomes a code of X's own, X's
  // hiding hides nothing and is listed nowhere.
  awaitTask(codes().remove("forward_on", std::nullopt));
  awaitTask(codes().remove("pickup", std::nullopt));
  EXPECT_EQ(originIn(list(), "X", "forward_on"), FeatureCodeOrigin::centralOnly);
  EXPECT_EQ(originIn(list(), "X", "pickup"), std::nullopt);
  EXPECT_EQ(originIn(list(), "Y", "forward_on"), std::nullopt);
  EXPECT_EQ(keys(featureCodesFor(list(), "X")).back(), "forward_on@X");

  // Deleting a central's hiding brings the general code back in that central.
  ASSERT_EQ(originIn(list(), "Y", "voicemail"), FeatureCodeOrigin::hidden);
  awaitTask(codes().remove("voicemail", "Y"));
  EXPECT_EQ(originIn(list(), "Y", "voicemail"), FeatureCodeOrigin::general);

  // removeCentral drops every entry of that central and nothing else.
  awaitTask(codes().save(storedCode("custom-9", "9", "Y")));
  awaitTask(codes().removeCentral("X"));
  std::vector<std::string> central;
  for (const auto& c : list()) {
    if (c.centralId) central.push_back(keys({c})[0]);
  }
  EXPECT_EQ(central, std::vector<std::string>{"custom-9@Y"});
  EXPECT_EQ(list().size(), 27u);
  ASSERT_TRUE(stored());
  EXPECT_EQ((*stored())["codes"].size(), 27u);
}

TEST_F(FeatureCodesTest, ResetRestoresTheGeneralListAndKeepsEveryCentralsEntries) {
  loaded();
  awaitTask(codes().save(storedCode("A", "1", "X")));
  awaitTask(codes().remove("park", std::nullopt));
  FeatureCode edited = builtInFeatureCodes()[0];
  edited.label = "Cambiado";
  awaitTask(codes().save(edited));
  awaitTask(codes().save(storedCode("custom-1", "123")));
  awaitTask(codes().save(storedCode("spy", "*9{}", "Y", true)));
  awaitTask(codes().save(storedCode("forward_on", "*99{}", "X")));

  awaitTask(codes().resetToDefaults());
  EXPECT_EQ(keys(list()), concat(builtInKeys(), {"A@X", "spy@Y!", "forward_on@X"}));
  EXPECT_EQ(list()[0].label, "Ingresar como agente");
  EXPECT_EQ(list()[30].code, "*99{}") << "the central's override keeps its text";
  restart();
  EXPECT_EQ(keys(loaded()), concat(builtInKeys(), {"A@X", "spy@Y!", "forward_on@X"}));
}

TEST_F(FeatureCodesTest, ImportMergesOnIdAndCentralOrReplaces) {
  store(R"({"codes":[{"id":"a","label":"A","code":"1"},)"
        R"({"id":"b","label":"B","code":"2"},)"
        R"({"id":"a","label":"Ax","code":"1x","centralId":"X"},)"
        R"({"id":"c","label":"C","code":"3"}]})");
  restart();
  ASSERT_EQ(keys(loaded()), (std::vector<std::string>{"a", "b", "a@X", "c"}));

  auto merged = codes().import({storedCode("a", "new"), storedCode("d", "4", "X")}, false);
  EXPECT_EQ(awaitTask(merged), 2);
  EXPECT_EQ(keys(list()), (std::vector<std::string>{"b", "a@X", "c", "a", "d@X"}));
  EXPECT_EQ(list()[3].code, "new") << "replaced and moved to the end";
  EXPECT_EQ(list()[1].code, "1x") << "the central's entry with that id is untouched";

  EXPECT_EQ(awaitTask(codes().import({storedCode("z", "9")}, true)), 1);
  EXPECT_EQ(keys(list()), std::vector<std::string>{"z"});
  EXPECT_EQ(awaitTask(codes().import({}, true)), 0);
  EXPECT_TRUE(list().empty());
  restart();
  EXPECT_TRUE(loaded().empty());
}

TEST_F(FeatureCodesTest, UnreadableElementsAreSkippedAndTheRestIsKept) {
  // One damaged entry used to fail the whole load: the built-in list came back
  // and the next change wrote it over every central's codes.
  store(R"({"codes":[{"id":"a","label":"A","code":"1","centralId":"X"},)"
        R"(7,"texto",null,)"
        R"({"id":"b","label":"B","code":"2","hidden":"sí"},)"
        R"({"id":3,"label":"C","code":"3"},)"
        R"({"id":"d","label":"D","code":"4","kind":{"x":1}}]})");
  restart();
  EXPECT_EQ(keys(loaded()), (std::vector<std::string>{"a@X", "d"}));
  EXPECT_EQ(list()[1].kind, FeatureCodeKind::dial) << "a kind of any other value is dial";

  awaitTask(codes().save(storedCode("e", "5")));
  restart();
  EXPECT_EQ(keys(loaded()), (std::vector<std::string>{"a@X", "d", "e"}));
}
