/*
 * Checks how VelkiraDateTime turns microseconds since the epoch into ISO 8601 text and back, in
 * UTC and in local time. Local results depend on the process-wide TZ variable, so the tests with
 * fixed local texts run under FixedZone, which sets TZ and puts the old value back. The
 * daylight-saving test switches zones itself and takes mktime as its reference.
 */
#include "velkira/src/data/velkira_date_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// A fixed zone three hours west of UTC with no daylight saving, so local texts
// are the same on every machine.
class FixedZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer getenv returned. An empty
    // optional records that TZ was unset, which differs from an empty value.
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    // POSIX counts offsets westward as positive, so 3 means UTC-3 and 14:07 UTC reads 11:07 local.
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
  // Three fraction digits stay even at zero (.000), and six appear once microseconds are left over
  // (.045123). The value -1 has to borrow from the second before the epoch, giving
  // 23:59:59.999999.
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
    // Empty means the text must be refused. A text with an offset comes back as UTC:
    // 16:07:09,045+02:00 is 14:07:09.045. Fraction digits past the sixth are cut, so .0451239
    // gives 45123 microseconds.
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
      {"+002026-03-05T14:07:09.045Z", kInstant, true},  // a six-digit year
      {"2026-03-05T14:07:09.Z", std::nullopt, false},
      {"2026-03-05T14:7", std::nullopt, false},
      {"2026-03-05T1407+03", 1772708820000000, true},
      {"123-03-05", std::nullopt, false},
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

// Local texts around both daylight-saving changes of a zone that has them read
// as mktime reads them, whatever was read before in another zone.
TEST(VelkiraDateTime, LocalTextsFollowTheZonesDaylightSavingChanges) {
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> before =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  // The first zone comes back at the end, so an offset remembered from the CET round would show up
  // as a mismatch.
  for (const char* zone : {"<-03>3", "CET-1CEST,M3.5.0,M10.5.0/3", "<-03>3"}) {
    setenv("TZ", zone, 1);
    tzset();
    for (int day : {29, 30}) {
      // March uses days 29 and 30, October 24 and 25. In 2026 the CET rule changes the clock on
      // March 29 and October 25, so both the skipped and the repeated hour are covered.
      for (int month : {3, 10}) {
        for (int minutes = 0; minutes < 24 * 60; minutes += 15) {
          char text[32];
          std::snprintf(text, sizeof text, "2026-%02d-%02dT%02d:%02d:00", month,
                        month == 3 ? day : day - 5, minutes / 60, minutes % 60);
          std::tm tm{};
          tm.tm_year = 126;
          tm.tm_mon = month - 1;
          tm.tm_mday = month == 3 ? day : day - 5;
          tm.tm_hour = minutes / 60;
          tm.tm_min = minutes % 60;
          // -1 lets mktime decide whether daylight saving applies; 0 or 1 would force an answer.
          tm.tm_isdst = -1;
          const std::int64_t expected = std::int64_t{std::mktime(&tm)} * 1000000;
          const auto parsed = VelkiraDateTime::tryParse(text);
          ASSERT_TRUE(parsed.has_value()) << text;
          EXPECT_EQ(parsed->microsecondsSinceEpoch(), expected) << zone << " " << text;
        }
      }
    }
  }
  if (before) {
    setenv("TZ", before->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(FixedZone, TextAndBackGiveTheSameTime) {
  for (bool utc : {true, false}) {
    for (std::int64_t micros : {kInstant, kInstant + 7, std::int64_t{0}, std::int64_t{-1}}) {
      const auto t = VelkiraDateTime::fromMicrosecondsSinceEpoch(micros, utc);
      // Equality covers the zone kind too, so a lost Z would fail here even with the right
      // instant.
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
  // .044 sorts before .045001 at the third digit, although the texts differ in length.
  EXPECT_LT(earlier.toIso8601String(), later.toIso8601String());
}
