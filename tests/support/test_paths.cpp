#include "tests/support/test_paths.h"

#include <cstdlib>

namespace testing_support {
namespace {

std::string fromEnvOr(const char* name, const char* built) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(built);
}

}  // namespace

const std::string& sourceDir() {
  static const std::string dir = fromEnvOr("TAVRIN_TEST_SOURCE_DIR", TAVRIN_BUILT_SOURCE_DIR);
  return dir;
}

const std::string& binaryDir() {
  static const std::string dir = fromEnvOr("TAVRIN_TEST_BINARY_DIR", TAVRIN_BUILT_BINARY_DIR);
  return dir;
}

const std::string& bundleDir() {
  static const std::string dir = fromEnvOr("TAVRIN_TEST_BUNDLE_DIR", TAVRIN_BUILT_BUNDLE_DIR);
  return dir;
}

const std::string& cacheDir() {
  static const std::string dir = fromEnvOr("TAVRIN_TEST_CACHE_DIR", TAVRIN_BUILT_CACHE_DIR);
  return dir;
}

}  // namespace testing_support
