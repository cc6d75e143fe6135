/*
 * Converts between an instant, held as microseconds since 1970, and ISO 8601 text. To parse,
 * isoParts tries the possible year lengths and restOf reads what follows; tryParse then turns the
 * fields into seconds with its own calendar arithmetic. Texts with "Z" or an offset become UTC
 * times, while others are shifted by the local zone's offset, found with mktime and cached per
 * thread. Formatting goes the other way, through gmtime_r or localtime_r. floorDiv keeps the
 * sub-second part non-negative for times before 1970.
 */
#include "velkira/src/data/velkira_date_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_map>

#include "platform/async/clock.h"

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;

// Rounds down where plain division rounds toward zero: floorDiv(-1, 1000) is -1, not 0. The
// divisor must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and the
  // leap day comes last.
  y -= m <= 2;
  const std::int64_t era = floorDiv(y, 400);
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of that March-based year, from 0: 1 March gives (0 + 2) / 5 = 0, and 1 April gives (153 +
  // 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year cycle has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the era is 4 and doe is 135080, so the result is 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Years beyond four digits get a sign and at least six digits: -5 gives "-0005", 12026 gives
// "+012026". The format writes the sign, so the number passed is made non-negative.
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
  // With -1 microsecond, seconds is -1 and sub is 999999, so the UTC text ends in 23:59:59.999999Z
  // on the last day of 1969.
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

namespace {

// The parts of an ISO 8601 text, read by hand: the history reads three times
// per stored call, and a regular expression made that most of the load.
struct IsoParts {
  std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int64_t fraction = 0;  // microseconds
  bool utc = false;
  std::int64_t offsetMinutes = 0;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Two digits at i, moving i past them.
bool twoDigits(std::string_view t, std::size_t& i, std::int64_t& out) {
  // On failure neither i nor out changes, so optional fields that are absent keep their 0.
  if (i + 1 >= t.size() || !isDigit(t[i]) || !isDigit(t[i + 1])) return false;
  out = (t[i] - '0') * 10 + (t[i + 1] - '0');
  i += 2;
  return true;
}

// Everything after the year, from i to the end:
//   -?MM-?DD([ T]hh(:?mm(:?ss([.,]f+)?)?)?( ?[zZ]| ?[-+]hh(:?mm)?)?)?
bool restOf(std::string_view t, std::size_t i, IsoParts& p) {
  if (i < t.size() && t[i] == '-') ++i;
  if (!twoDigits(t, i, p.month)) return false;
  if (i < t.size() && t[i] == '-') ++i;
  if (!twoDigits(t, i, p.day)) return false;
  if (i == t.size()) return true;
  if (t[i] != ' ' && t[i] != 'T') return false;
  ++i;
  if (!twoDigits(t, i, p.hour)) return false;
  auto optionalColonTwo = [&](std::int64_t& out) {
    // Moves a copy of the position, so a colon without two digits after it stays unread and the
    // text is refused further down.
    std::size_t j = i;
    if (j < t.size() && t[j] == ':') ++j;
    if (!twoDigits(t, j, out)) return false;
    i = j;
    return true;
  };
  if (optionalColonTwo(p.minute) && optionalColonTwo(p.second)) {
    if (i < t.size() && (t[i] == '.' || t[i] == ',') && i + 1 < t.size() && isDigit(t[i + 1])) {
      ++i;
      int n = 0;
      while (i < t.size() && isDigit(t[i])) {
        // Digits after the sixth are dropped, not rounded, and short fractions are filled with
        // zeros: .1234567 gives 123456 and .5 gives 500000.
        if (n < 6) p.fraction = p.fraction * 10 + (t[i] - '0');
        ++n;
        ++i;
      }
      for (; n < 6; ++n) p.fraction *= 10;
    }
  }
  if (i == t.size()) return true;
  std::size_t j = i;
  if (t[j] == ' ') ++j;
  if (j < t.size() && (t[j] == 'z' || t[j] == 'Z')) {
    p.utc = true;
    return j + 1 == t.size();
  }
  if (j < t.size() && (t[j] == '-' || t[j] == '+')) {
    const bool negative = t[j] == '-';
    ++j;
    std::int64_t hours = 0, minutes = 0;
    if (!twoDigits(t, j, hours)) return false;
    i = j;
    // The result is ignored because the minutes are optional: +02 leaves them at 0. Leftover text
    // is refused by the next check.
    optionalColonTwo(minutes);
    if (i != t.size()) return false;
    p.utc = true;
    // The sign covers the minutes as well: -05:30 gives -330.
    p.offsetMinutes = (negative ? -1 : 1) * (hours * 60 + minutes);
    return true;
  }
  return false;
}

// [+-]?YYYY(YY)? and the rest; like the regular expression it replaces, the
// year takes as many digits (4 to 6) as still lets the rest match.
std::optional<IsoParts> isoParts(std::string_view t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  std::size_t digits = 0;
  while (i + digits < t.size() && digits < 6 && isDigit(t[i + digits])) ++digits;
  // For 20260305, six and five year digits leave too few for month and day, so four are used:
  // 2026, 03, 05. Each try starts with fresh parts, so a failed one leaves nothing behind. With
  // fewer than four digits the loop does not run.
  for (std::size_t n = digits; n >= 4; --n) {
    IsoParts p;
    if (!restOf(t, i + n, p)) continue;
    for (std::size_t k = 0; k < n; ++k) p.year = p.year * 10 + (t[i + k] - '0');
    if (negative) p.year = -p.year;
    return p;
  }
  return std::nullopt;
}

}  // namespace

std::optional<VelkiraDateTime> VelkiraDateTime::tryParse(std::string_view text) {
  const std::optional<IsoParts> parts = isoParts(text);
  if (!parts) return std::nullopt;
  const std::int64_t year = parts->year;
  const std::int64_t month = parts->month;
  const std::int64_t day = parts->day;
  const std::int64_t hour = parts->hour;
  const std::int64_t minute = parts->minute;
  const std::int64_t second = parts->second;
  const std::int64_t fraction = parts->fraction;
  if (parts->utc) {
    const std::int64_t offsetMinutes = parts->offsetMinutes;
    // Months outside 1 to 12 carry into the year: month 13 gives month 1 of the next year, month 0
    // gives month 12 of the year before.
    const std::int64_t m0 = month - 1;
    const std::int64_t y = year + floorDiv(m0, 12);
    const auto mon = static_cast<unsigned>(m0 - floorDiv(m0, 12) * 12 + 1);
    // The day is added to the first of the month as a plain count, so 31 April becomes 1 May.
    const std::int64_t days = daysFromCivil(y, mon, 1) + (day - 1);
    // Taking the offset off gives UTC: 10:00+02:00 has 120 offset minutes and becomes 08:00.
    const std::int64_t secs = days * 86400 + hour * 3600 + (minute - offsetMinutes) * 60 + second;
    return VelkiraDateTime(secs * kMicrosPerSecond + fraction, true);
  }

  // A local time: the same fields read as UTC, less the zone's offset at that
  // moment. mktime finds the offset, but glibc looks at the zone file on each
  // call; the offset of one local hour is asked once.
  const std::int64_t m0 = month - 1;
  const std::int64_t y = year + floorDiv(m0, 12);
  const auto mon = static_cast<unsigned>(m0 - floorDiv(m0, 12) * 12 + 1);
  const std::int64_t naive =
      (daysFromCivil(y, mon, 1) + (day - 1)) * 86400 + hour * 3600 + minute * 60 + second;
  const std::int64_t naiveHour = floorDiv(naive, 3600);
  // One cache per thread needs no lock. Its entries hold for one TZ value only, hence the
  // comparison below.
  thread_local std::unordered_map<std::int64_t, std::int64_t> offsetOfHour;
  thread_local std::string zoneOfCache = "\x01";
  const char* zone = std::getenv("TZ");
  if (zoneOfCache != (zone ? zone : "")) {  // another zone: other offsets
    offsetOfHour.clear();
    zoneOfCache = zone ? zone : "";
  }
  auto known = offsetOfHour.find(naiveHour);
  if (known == offsetOfHour.end()) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(year - 1900);
    tm.tm_mon = static_cast<int>(month - 1);
    tm.tm_mday = static_cast<int>(day);
    tm.tm_hour = static_cast<int>(hour);
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // A negative value lets mktime decide whether summer time applies at that hour.
    tm.tm_isdst = -1;
    const std::time_t secs = std::mktime(&tm);
    // Bounds the cache, and runs before the insertion so that the new entry survives.
    if (offsetOfHour.size() > 100000) offsetOfHour.clear();
    // The offset is local time minus UTC: one hour east of UTC it is 3600, which the return
    // statement takes off again.
    known =
        offsetOfHour.emplace(naiveHour, naiveHour * 3600 - static_cast<std::int64_t>(secs)).first;
  }
  return VelkiraDateTime((naive - known->second) * kMicrosPerSecond + fraction, false);
}
