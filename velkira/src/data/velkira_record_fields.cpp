/*
 * Looks up one key at a time in a JSON record and returns its typed value, or throws through
 * typeError. The JSON is held by reference and must outlive this reader. Check requireObject
 * first: on a non-object each lookup finds nothing, so optional fields would quietly read as
 * absent.
 */
#include "velkira/src/data/velkira_record_fields.h"

#include <utility>

VelkiraRecordFields::VelkiraRecordFields(const VelkiraJson& json, std::string record)
    : json_(json), record_(std::move(record)) {}

void VelkiraRecordFields::typeError(const std::string& what) const {
  throw nlohmann::json::type_error::create(302, record_ + ": " + what, &json_);
}

void VelkiraRecordFields::requireObject(const std::string& what) const {
  if (!json_.is_object()) typeError(what + " must be a JSON object");
}

const VelkiraJson* VelkiraRecordFields::member(const char* key) const {
  auto it = json_.find(key);
  return it == json_.end() ? nullptr : &*it;
}

std::string VelkiraRecordFields::requiredString(const char* key) const {
  const VelkiraJson* v = member(key);
  // typeError does not return, so v is neither null nor of another type below.
  if (!v || !v->is_string()) typeError(std::string("\"") + key + "\" must be a string");
  return v->get<std::string>();
}

std::optional<std::string> VelkiraRecordFields::optionalString(const char* key) const {
  const VelkiraJson* v = member(key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) typeError(std::string("\"") + key + "\" must be a string or null");
  return v->get<std::string>();
}

bool VelkiraRecordFields::optionalBool(const char* key, bool fallback) const {
  const VelkiraJson* v = member(key);
  if (!v || v->is_null()) return fallback;
  if (!v->is_boolean()) typeError(std::string("\"") + key + "\" must be a bool or null");
  return v->get<bool>();
}

std::optional<VelkiraDateTime> VelkiraRecordFields::time(const char* key) const {
  const VelkiraJson* v = member(key);
  // Unlike the string and bool readers, a wrong type is no error here: a number simply gives no
  // time.
  if (!v || !v->is_string()) return std::nullopt;
  return VelkiraDateTime::tryParse(v->get<std::string>());
}
