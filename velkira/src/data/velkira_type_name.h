#pragma once
// The name of a C++ type as the data layer shows it: the class name without its
// namespaces ("Contact" for tavrin::Contact).
#include <string>
#include <typeinfo>

std::string velkiraTypeName(const std::type_info& type);

template <typename T>
std::string velkiraTypeName() {
  return velkiraTypeName(typeid(T));
}
