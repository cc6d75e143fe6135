/*
 * Builds the message of a configuration error and keeps it in step with the key's dotted path. The
 * path grows from the inside out: the error starts with the innermost key, and prependPath adds
 * one enclosing section at a time. Both the constructor and prependPath finish by calling compose,
 * so the stored text matches the current path.
 */
#include "velkira/src/config/velkira_config_error.h"

// The strings are taken by value and moved into the members, so a caller passing temporaries pays
// for no extra copy.
VelkiraConfigError::VelkiraConfigError(Kind kind, std::string key, std::string detail)
    : kind_(kind), path_(std::move(key)), detail_(std::move(detail)) {
  // The text is built now because what() is noexcept and returns a pointer into text_, so it
  // cannot assemble a string on demand.
  compose();
}

// Must be called from the innermost section outwards: starting at "maxVisibleItems", prepending
// "footerBar" and then "ui" gives "ui.footerBar.maxVisibleItems", while the reverse order would
// swap the two sections.
void VelkiraConfigError::prependPath(const std::string& section) {
  // An empty name would otherwise leave a stray dot at the front of the path.
  if (section.empty()) return;
  // With no path yet, the section becomes the whole path, which avoids a trailing dot.
  path_ = path_.empty() ? section : section + "." + path_;
  // Rebuilding replaces text_, so a pointer obtained earlier from what() must not be used after
  // this call.
  compose();
}

// Starts over with a plain assignment, so repeated calls do not pile up old text. Path "ui.theme"
// gives the fixed opening, then "ui.theme" in quotes, a space and the detail.
void VelkiraConfigError::compose() {
  text_ = "La configuración no es válida: ";
  // An error about the document as a whole has no key, and the quotes are left out with it.
  if (!path_.empty()) text_ += "\"" + path_ + "\" ";
  text_ += detail_;
}
