/*
 * Demangles a C++ type name and strips its namespaces; if demangling fails, the raw name is used.
 */
#include "velkira/src/data/velkira_type_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string velkiraTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = (status == 0 && demangled) ? demangled.get() : type.name();
  // Drop namespaces, but not those inside template arguments.
  const auto open = name.find('<');
  // ns::Box<ns::Item> has the head ns::Box, so it ends as Box<ns::Item>.
  const auto head = name.substr(0, open);
  const auto colon = head.rfind("::");
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}
