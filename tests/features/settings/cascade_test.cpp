#include "src/features/settings/domain/cascade.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {
namespace {

using Text = Cascade<std::string>;
using Json = nlohmann::ordered_json;
using Level = std::optional<CascadeLevel>;

const std::string kFallback = "fallback";

std::optional<std::string> nonEmptyText(const Json& v) {
  if (v.is_string() && !v.get<std::string>().empty()) return v.get<std::string>();
  return std::nullopt;
}

Json asIs(const std::string& v) {
  return v;
}

// global "g", central c1 "c", line l1 "l".
Text full() {
  return Text()
      .set(CascadeLevel::global, std::nullopt, "g")
      .set(CascadeLevel::central, "c1", "c")
      .set(CascadeLevel::line, "l1", "l");
}

TEST(CascadeLevelTest, LabelsAndTextForm) {
  EXPECT_STREQ(labelOf(CascadeLevel::line), "la línea");
  EXPECT_STREQ(labelOf(CascadeLevel::central), "la central");
  EXPECT_STREQ(labelOf(CascadeLevel::global), "el general");
  EXPECT_EQ(toString(CascadeLevel::central), "CascadeLevel.central");
  EXPECT_EQ(static_cast<int>(CascadeLevel::global), 2);
}

TEST(CascadeTest, ResolveTable) {
  struct Case {
    const char* name;
    Text cascade;
    std::optional<std::string> central;
    std::optional<std::string> line;
    std::string value;
    Level level;
  };
  const Text onlyGlobal = Text().set(CascadeLevel::global, std::nullopt, "g");
  const std::vector<Case> cases = {
      {"empty", Text(), "c1", "l1", kFallback, std::nullopt},
      {"only global", onlyGlobal, "c1", "l1", "g", CascadeLevel::global},
      {"line wins", full(), "c1", "l1", "l", CascadeLevel::line},
      {"central wins over global", full(), "c1", "l2", "c", CascadeLevel::central},
      {"no line id ignores byLine", full(), "c1", std::nullopt, "c", CascadeLevel::central},
      {"unknown central", full(), "c9", "l2", "g", CascadeLevel::global},
      {"no ids", full(), std::nullopt, std::nullopt, "g", CascadeLevel::global},
      {"line without central", full(), std::nullopt, "l1", "l", CascadeLevel::line},
  };
  for (const auto& c : cases) {
    const Resolved<std::string> r = c.cascade.resolve(c.central, kFallback, c.line);
    EXPECT_EQ(r.value, c.value) << c.name;
    EXPECT_EQ(r.level, c.level) << c.name;
  }
}

TEST(CascadeTest, InheritedPerLevel) {
  const Text cascade = full();
  auto r = cascade.inherited(CascadeLevel::line, "c1", kFallback);
  EXPECT_EQ(r.value, "c");
  EXPECT_EQ(r.level, CascadeLevel::central);
  r = cascade.inherited(CascadeLevel::line, "c9", kFallback);
  EXPECT_EQ(r.level, CascadeLevel::global);
  r = cascade.inherited(CascadeLevel::central, "c1", kFallback);
  EXPECT_EQ(r.value, "g");
  EXPECT_EQ(r.level, CascadeLevel::global);
  r = cascade.inherited(CascadeLevel::global, "c1", kFallback);
  EXPECT_EQ(r.value, kFallback);
  EXPECT_EQ(r.level, std::nullopt);
  r = Text().inherited(CascadeLevel::central, "c1", kFallback);
  EXPECT_EQ(r.value, kFallback);
  EXPECT_EQ(r.level, std::nullopt);
}

TEST(CascadeTest, OwnAndSet) {
  const Text cascade = full();
  EXPECT_EQ(cascade.own(CascadeLevel::global, "anything"), "g");
  EXPECT_EQ(cascade.own(CascadeLevel::central, "c1"), "c");
  EXPECT_EQ(cascade.own(CascadeLevel::line, "l1"), "l");
  EXPECT_EQ(cascade.own(CascadeLevel::line, std::nullopt), std::nullopt);
  EXPECT_EQ(cascade.own(CascadeLevel::central, "l1"), std::nullopt);

  const Text noLine = cascade.set(CascadeLevel::line, "l1", std::nullopt);
  EXPECT_EQ(noLine.own(CascadeLevel::line, "l1"), std::nullopt);
  EXPECT_EQ(cascade.own(CascadeLevel::line, "l1"), "l") << "the original is unchanged";
  EXPECT_EQ(noLine.resolve("c1", kFallback, "l1").level, CascadeLevel::central);

  const Text nullKey = cascade.set(CascadeLevel::central, std::nullopt, "x");
  EXPECT_EQ(nullKey.byCentral().size(), 1u);
  EXPECT_EQ(nullKey.own(CascadeLevel::central, "c1"), "c");

  const Text noGlobal = cascade.set(CascadeLevel::global, std::nullopt, std::nullopt);
  EXPECT_EQ(noGlobal.global(), std::nullopt);
  EXPECT_EQ(noGlobal.own(CascadeLevel::central, "c1"), "c");
}

TEST(CascadeTest, WithoutRemovesEveryUse) {
  const Text cascade = Text()
                           .set(CascadeLevel::global, std::nullopt, "p")
                           .set(CascadeLevel::central, "c1", "p")
                           .set(CascadeLevel::central, "c2", "p")
                           .set(CascadeLevel::central, "c3", "q")
                           .set(CascadeLevel::line, "l1", "p")
                           .set(CascadeLevel::line, "l2", "q");
  const Text out = cascade.without("p");
  EXPECT_EQ(out.global(), std::nullopt);
  ASSERT_EQ(out.byCentral().size(), 1u);
  EXPECT_EQ(out.own(CascadeLevel::central, "c3"), "q");
  ASSERT_EQ(out.byLine().size(), 1u);
  EXPECT_EQ(out.own(CascadeLevel::line, "l2"), "q");
}

TEST(CascadeTest, JsonForm) {
  EXPECT_EQ(Text().toJson(asIs).dump(), R"({"byCentral":{},"byLine":{}})");
  const Text cascade = Text()
                           .set(CascadeLevel::line, "l1", "l")
                           .set(CascadeLevel::central, "c2", "b")
                           .set(CascadeLevel::central, "c1", "a")
                           .set(CascadeLevel::global, std::nullopt, "g");
  const Json json = cascade.toJson(asIs);
  EXPECT_EQ(json.dump(), R"({"global":"g","byCentral":{"c2":"b","c1":"a"},"byLine":{"l1":"l"}})");
  const Text back = Text::fromJson(json, nonEmptyText);
  EXPECT_EQ(back.toJson(asIs), json) << "members and their order survive";
}

TEST(CascadeTest, FromJsonToleratesBadMembers) {
  const Json odd = Json::parse(R"({"global": 3, "byLine": "x"})");
  const Text a = Text::fromJson(odd, nonEmptyText);
  EXPECT_EQ(a.global(), std::nullopt);
  EXPECT_TRUE(a.byCentral().empty());
  EXPECT_TRUE(a.byLine().empty());

  const Json dropped =
      Json::parse(R"({"byCentral": {"c1": "", "c2": "b", "c3": 5}, "byLine": {}})");
  const Text b = Text::fromJson(dropped, nonEmptyText);
  ASSERT_EQ(b.byCentral().size(), 1u);
  EXPECT_EQ(b.own(CascadeLevel::central, "c2"), "b");

  EXPECT_TRUE(Text::fromJson(Json::array(), nonEmptyText).byLine().empty());
}

}  // namespace
}  // namespace tavrin
