/*
 * Converts the three debug switches from JSON and back, one key per field. Each read is given the
 * fallback's field for that key, and toJson writes all three fields under the same keys, so a
 * written section can be read back.
 */
#include "velkira/src/config/velkira_debug_config.h"

using namespace velkira_config;

// The result is built field by field from the document and the fallback, and the fallback itself
// is not changed.
VelkiraDebugConfig VelkiraDebugConfig::fromJson(const VelkiraJson& json,
                                                const VelkiraDebugConfig& fallback) {
  // Every field of this local is assigned below; a field added to the struct needs a line here as
  // well, or the fallback's value for it is lost.
  VelkiraDebugConfig d;
  // For example, with a fallback of false and a document that holds true under showDebugBanner,
  // the document's true is the value to end up here.
  d.showDebugBanner = readBool(json, {"showDebugBanner"}, fallback.showDebugBanner);
  d.enableThemeStudio = readBool(json, {"enableThemeStudio"}, fallback.enableThemeStudio);
  d.enableHttpInspector = readBool(json, {"enableHttpInspector"}, fallback.enableHttpInspector);
  // If one of the reads throws, this line is not reached and the caller gets no partly read
  // section.
  return d;
}

// Writes false values too, so the section is complete and, when read over another fallback, states
// every switch itself.
VelkiraJson VelkiraDebugConfig::toJson() const {
  // Made an object from the start, so it would be one even with no fields written.
  VelkiraJson j = VelkiraJson::object();
  j["showDebugBanner"] = showDebugBanner;
  j["enableThemeStudio"] = enableThemeStudio;
  j["enableHttpInspector"] = enableHttpInspector;
  return j;
}
