#pragma once
// VelkiraDateTime: an instant with microsecond precision that is either a local
// time or a UTC time, as every stored time of the system is.
//
// Its text form is ISO-8601: year (4 digits), month, day, "T", hours, minutes,
// seconds, "." and milliseconds, three more digits of microseconds only when they
// are not zero, and "Z" only for a UTC time: 2026-03-05T14:07:09.045 (local).
// Texts of one zone sort by time.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class VelkiraDateTime {
 public:
  // The epoch, as a UTC time.
  VelkiraDateTime() = default;

  // The current local time (through platform::now(), so tests can set it).
  static VelkiraDateTime now();
  static VelkiraDateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false);
  static VelkiraDateTime fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc = false);

  // Reads an ISO-8601 text: a date (YYYY-MM-DD or YYYYMMDD), optionally followed by
  // "T" or a blank and a time (HH, HH:MM, HH:MM:SS, each optionally with a fraction
  // of which six digits count), optionally followed by "Z" or an offset (+HH, +HH:MM,
  // +HHMM). With "Z" or an offset the result is a UTC time, otherwise a local time.
  // Out-of-range fields carry over (month 13 is January of the next year). Anything
  // else gives none.
  static std::optional<VelkiraDateTime> tryParse(std::string_view text);

  std::int64_t microsecondsSinceEpoch() const { return micros_; }
  std::int64_t millisecondsSinceEpoch() const;
  bool isUtc() const { return utc_; }

  VelkiraDateTime toUtc() const { return VelkiraDateTime(micros_, true); }
  VelkiraDateTime toLocal() const { return VelkiraDateTime(micros_, false); }

  std::string toIso8601String() const;

  // Equal when the instant and the zone kind are the same.
  bool operator==(const VelkiraDateTime& other) const = default;
  // Ordered by instant only.
  bool isBefore(const VelkiraDateTime& other) const { return micros_ < other.micros_; }
  bool isAfter(const VelkiraDateTime& other) const { return micros_ > other.micros_; }

 private:
  VelkiraDateTime(std::int64_t micros, bool utc) : micros_(micros), utc_(utc) {}
  std::int64_t micros_ = 0;
  bool utc_ = true;
};
