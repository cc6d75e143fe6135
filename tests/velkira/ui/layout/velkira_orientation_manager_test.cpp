#include "velkira/src/ui/layout/velkira_orientation_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/run_loop.h"
#include "velkira/src/data/velkira_framework_link.h"
#include "velkira/src/storage/velkira_storage.h"

namespace {

using M = VelkiraOrientationMode;
using O = VelkiraDeviceOrientation;
using testing_support::awaitTask;

TEST(VelkiraOrientationModeTest, FromStringIgnoresCase) {
  EXPECT_EQ(orientationModeFromString("portrait"), M::portrait);
  EXPECT_EQ(orientationModeFromString("LANDSCAPE"), M::landscape);
  EXPECT_EQ(orientationModeFromString("Portrait"), M::portrait);
  EXPECT_EQ(orientationModeFromString("auto"), M::autoMode);
  EXPECT_EQ(orientationModeFromString("sideways"), M::autoMode);
  EXPECT_EQ(orientationModeFromString(""), M::autoMode);
}

TEST(VelkiraOrientationManagerTest, StoredModeElseTheDefault) {
  struct Row {
    std::optional<VelkiraJson> stored;
    M defaultMode;
    M expected;
    std::vector<O> requested;
  } rows[] = {
      {std::nullopt, M::portrait, M::portrait, {O::portraitUp, O::portraitDown}},
      {VelkiraJson("LANDSCAPE"), M::portrait, M::landscape, {O::landscapeLeft, O::landscapeRight}},
      {VelkiraJson("landscape"), M::autoMode, M::landscape, {O::landscapeLeft, O::landscapeRight}},
      {VelkiraJson("sideways"),
       M::portrait,
       M::autoMode,
       {O::portraitUp, O::portraitDown, O::landscapeLeft, O::landscapeRight}},
      // Not a string: the default.
      {VelkiraJson(3), M::landscape, M::landscape, {O::landscapeLeft, O::landscapeRight}},
  };
  for (const auto& r : rows) {
    VelkiraFrameworkLink::reset();
    VelkiraStorage::resetForTesting();
    if (r.stored) awaitTask(VelkiraStorage::set(VelkiraOrientationManager::kModeKey, *r.stored));
    int heard = 0;
    auto sub = VelkiraOrientationManager::notifier().addListener([&](M, M) { ++heard; });
    awaitTask(VelkiraOrientationManager::init(r.defaultMode));
    EXPECT_EQ(VelkiraOrientationManager::currentMode(), r.expected);
    EXPECT_EQ(VelkiraOrientationManager::notifier().state(), r.expected);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(VelkiraOrientationManager::requestedOrientations(), r.requested);
  }
  VelkiraStorage::resetForTesting();
}

}  // namespace
