#include "velkira/src/data/velkira_date_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

#include "platform/async/clock.h"

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::string yearText(long long year) {
  char buf[16];
  if (year >= -9999 && year <= 9999) {
    std::snprintf(buf, sizeof buf, year < 0 ? "-%04lld" : "%04lld", year < 0 ? -year : year);
  } else {
    std::snprintf(buf, sizeof buf, year < 0 ? "-%06lld" : "+%06lld", year < 0 ? -year : year);
  }
  return buf;
}

}  // namespace

VelkiraDateTime VelkiraDateTime::now() {
  const auto since = platform::now().time_since_epoch();
  return VelkiraDateTime(std::chrono::duration_cast<std::chrono::microseconds>(since).count(),
                         false);
}

VelkiraDateTime VelkiraDateTime::fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc) {
  return VelkiraDateTime(micros, isUtc);
}

VelkiraDateTime VelkiraDateTime::fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc) {
  return VelkiraDateTime(millis * 1000, isUtc);
}

std::int64_t VelkiraDateTime::millisecondsSinceEpoch() const {
  return floorDiv(micros_, 1000);
}

std::string VelkiraDateTime::toIso8601String() const {
  const std::int64_t seconds = floorDiv(micros_, kMicrosPerSecond);
  const std::int64_t sub = micros_ - seconds * kMicrosPerSecond;
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (utc_) {
    gmtime_r(&t, &tm);
  } else {
    localtime_r(&t, &tm);
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "-%02d-%02dT%02d:%02d:%02d.%03d", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(sub / 1000));
  std::string text = yearText(static_cast<long long>(tm.tm_year) + 1900) + buf;
  if (sub % 1000 != 0) {
    std::snprintf(buf, sizeof buf, "%03d", static_cast<int>(sub % 1000));
    text += buf;
  }
  if (utc_) text += "Z";
  return text;
}

std::optional<VelkiraDateTime> VelkiraDateTime::tryParse(std::string_view text) {
  static const std::regex pattern(
      R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, pattern)) return std::nullopt;
  auto number = [&](int i) -> std::int64_t {
    if (!m[i].matched) return 0;
    return std::stoll(m[i].str());
  };
  const std::int64_t year = number(1);
  const std::int64_t month = number(2);
  const std::int64_t day = number(3);
  const std::int64_t hour = number(4);
  const std::int64_t minute = number(5);
  const std::int64_t second = number(6);
  std::int64_t fraction = 0;
  if (m[7].matched) {
    const std::string digits = m[7].str();
    for (std::size_t i = 0; i < 6; ++i) {
      fraction = fraction * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    }
  }
  const bool utc = m[8].matched;

  if (utc) {
    std::int64_t offsetMinutes = 0;
    if (m[9].matched) {
      offsetMinutes = number(10) * 60 + number(11);
      if (m[9].str() == "-") offsetMinutes = -offsetMinutes;
    }
    const std::int64_t m0 = month - 1;
    const std::int64_t y = year + floorDiv(m0, 12);
    const auto mon = static_cast<unsigned>(m0 - floorDiv(m0, 12) * 12 + 1);
    const std::int64_t days = daysFromCivil(y, mon, 1) + (day - 1);
    const std::int64_t secs = days * 86400 + hour * 3600 + (minute - offsetMinutes) * 60 + second;
    return VelkiraDateTime(secs * kMicrosPerSecond + fraction, true);
  }

  std::tm tm{};
  tm.tm_year = static_cast<int>(year - 1900);
  tm.tm_mon = static_cast<int>(month - 1);
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = static_cast<int>(hour);
  tm.tm_min = static_cast<int>(minute);
  tm.tm_sec = static_cast<int>(second);
  tm.tm_isdst = -1;
  const std::time_t secs = std::mktime(&tm);
  return VelkiraDateTime(static_cast<std::int64_t>(secs) * kMicrosPerSecond + fraction, false);
}
