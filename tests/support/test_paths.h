#pragma once

#include <string>

// Where the tests find the checkout, the build and the bundle. These are read
// at run time (from one file compiled with the build's own folders), so no
// other test file carries a checkout's path on its compile line and a second
// checkout reuses every other test object from ccache.
namespace testing_support {

// The checkout's root (TAVRIN_TEST_SOURCE_DIR overrides it).
const std::string& sourceDir();
// The build folder (TAVRIN_TEST_BINARY_DIR overrides it).
const std::string& binaryDir();
// The bundle: the program, lib/, share/ and data/ (TAVRIN_TEST_BUNDLE_DIR overrides it).
const std::string& bundleDir();
// The fonts and npm packages scripts/install-deps makes (TAVRIN_TEST_CACHE_DIR overrides it).
const std::string& cacheDir();

}  // namespace testing_support
