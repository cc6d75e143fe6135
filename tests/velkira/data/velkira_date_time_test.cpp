#include "velkira/src/data/velkira_date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A fixed zone three hours west of UTC with no daylight saving, so local texts
// are the same on every machine.
class FixedZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "<-03>3", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  std::optional<std::string> saved_;
};

// 2026-03-05T14:07:09.045 UTC in microseconds.
constexpr std::int64_t kInstant = 1772719629045000;

}  // namespace

TEST_F(FixedZone, WritesMillisecondsMicrosecondsOnlyWhenNotZeroAndZOnlyForUtc) {
  struct Case {
    std::int64_t micros;
    bool utc;
    const char* text;
  };
  const std::vector<Case> cases = {
      {kInstant, true, "2026-03-05T14:07:09.045Z"},
      {kInstant, false, "2026-03-05T11:07:09.045"},
      {kInstant + 123, true, "2026-03-05T14:07:09.045123Z"},
      {kInstant - 45000, true, "2026-03-05T14:07:09.000Z"},
      {-1, true, "1969-12-31T23:59:59.999999Z"},
      {-62135596800000000, true, "0001-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VelkiraDateTime::fromMicrosecondsSinceEpoch(c.micros, c.utc).toIso8601String(),
              c.text);
  }
}

TEST_F(FixedZone, ReadsTheIso8601FormsAndRefusesTheRest) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> micros;
    bool utc;
  };
  const std::vector<Case> cases = {
      {"2026-03-05T14:07:09.045Z", kInstant, true},
      {"2026-03-05T11:07:09.045", kInstant, false},
      {"2026-03-05 14:07:09.045123z", kInstant + 123, true},
      {"2026-03-05T14:07:09.0451239Z", kInstant + 123, true},
      {"2026-03-05T16:07:09,045+02:00", kInstant, true},
      {"2026-03-05T11:07:09.045-0300", kInstant, true},
      {"20260305T140709.045Z", kInstant, true},
      {"2026-03-05", 1772679600000000, false},
      {"2026-13-01T00:00:00Z", 1798761600000000, true},  // carries into the next year
      {"", std::nullopt, false},
      {"not a date", std::nullopt, false},
      {"2026-3-5", std::nullopt, false},
      {"2026-03-05T14", 1772730000000000, false},
      {"2026-03-05T14:07:09.045Zjunk", std::nullopt, false},
  };
  for (const auto& c : cases) {
    auto parsed = VelkiraDateTime::tryParse(c.text);
    if (!c.micros) {
      EXPECT_FALSE(parsed.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->microsecondsSinceEpoch(), *c.micros) << c.text;
    EXPECT_EQ(parsed->isUtc(), c.utc) << c.text;
  }
}

TEST_F(FixedZone, TextAndBackGiveTheSameTime) {
  for (bool utc : {true, false}) {
    for (std::int64_t micros : {kInstant, kInstant + 7, std::int64_t{0}, std::int64_t{-1}}) {
      const auto t = VelkiraDateTime::fromMicrosecondsSinceEpoch(micros, utc);
      EXPECT_EQ(VelkiraDateTime::tryParse(t.toIso8601String()), t) << t.toIso8601String();
    }
  }
}

TEST(VelkiraDateTime, EqualityNeedsTheSameZoneKindAndTextsOfOneZoneSortByTime) {
  const auto a = VelkiraDateTime::fromMicrosecondsSinceEpoch(kInstant, true);
  EXPECT_NE(a, a.toLocal());
  EXPECT_EQ(a, a.toLocal().toUtc());
  const auto earlier = VelkiraDateTime::fromMicrosecondsSinceEpoch(kInstant - 1000);
  const auto later = VelkiraDateTime::fromMicrosecondsSinceEpoch(kInstant + 1);
  EXPECT_TRUE(earlier.isBefore(later));
  EXPECT_LT(earlier.toIso8601String(), later.toIso8601String());
}
