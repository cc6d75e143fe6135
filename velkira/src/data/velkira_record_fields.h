#pragma once
// Reads the fields of one stored record. A field that is missing where it is
// required, or of the wrong type, raises a JSON type error naming the record and
// the key, so that the repositories can skip that one row with a readable reason.
#include <optional>
#include <string>

#include "velkira/src/config/config_json.h"
#include "velkira/src/data/velkira_date_time.h"

class VelkiraRecordFields {
 public:
  // record names the record type in errors ("Contact: \"name\" must be a string").
  VelkiraRecordFields(const VelkiraJson& json, std::string record);

  [[noreturn]] void typeError(const std::string& what) const;
  // A record must be an object; what says which ("the record", "the code").
  void requireObject(const std::string& what) const;

  // The value under key, null included; nullptr when the key is missing.
  const VelkiraJson* member(const char* key) const;
  std::string requiredString(const char* key) const;
  // Missing or null gives none; any other non-string is an error.
  std::optional<std::string> optionalString(const char* key) const;
  // Missing or null gives fallback; any other non-bool is an error.
  bool optionalBool(const char* key, bool fallback) const;
  // A stored time; missing or unreadable gives none (the model then takes the time of reading).
  std::optional<VelkiraDateTime> time(const char* key) const;

 private:
  const VelkiraJson& json_;
  std::string record_;
};
