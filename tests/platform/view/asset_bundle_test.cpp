#include "platform/view/asset_bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/view/license_registry.h"
#include "tests/support/peer_process.h"

TEST(AssetBundle, ReadsByKeyOnceAndRefusesKeysThatLeaveTheFolder) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.file("assets/fonts"));
  std::ofstream(dir.file("assets/fonts/LICENSE.txt")) << "texto v1";
  std::ofstream(dir.file("secreto.txt")) << "fuera";
  platform::AssetBundle bundle(dir.path());

  EXPECT_TRUE(bundle.exists("assets/fonts/LICENSE.txt"));
  EXPECT_EQ(bundle.loadString("assets/fonts/LICENSE.txt"), "texto v1");
  std::ofstream(dir.file("assets/fonts/LICENSE.txt")) << "texto v2";
  EXPECT_EQ(bundle.loadString("assets/fonts/LICENSE.txt"), "texto v1") << "read once per run";
  EXPECT_EQ(bundle.loadString("assets/fonts/LICENSE.txt", false), "texto v2");

  EXPECT_THROW(bundle.loadString("assets/nada.txt"), platform::AssetNotFound);
  for (const char* key : {"../secreto.txt", "assets/../../secreto.txt", "/etc/passwd", ""}) {
    EXPECT_THROW(bundle.loadString(key), std::invalid_argument) << key;
  }
}

TEST(LicenseRegistry, CollectsLazilyInOrder) {
  platform::LicenseRegistry::reset();
  int runs = 0;
  platform::LicenseRegistry::addLicense([&] {
    ++runs;
    return std::vector<platform::LicenseEntry>{{{"A"}, "a"}, {{"B"}, "b"}};
  });
  platform::LicenseRegistry::addLicense([] {
    return std::vector<platform::LicenseEntry>{{{"C"}, "c"}};
  });
  EXPECT_EQ(runs, 0);
  const auto all = platform::LicenseRegistry::licenses();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].packages[0], "A");
  EXPECT_EQ(all[2].text, "c");
  EXPECT_EQ(runs, 1);
  platform::LicenseRegistry::reset();
}
