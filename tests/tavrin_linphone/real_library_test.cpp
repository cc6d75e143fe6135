// The installed liblinphone through the bundle: the build's lib/ and share/
// links, and a bindings table that resolves against the real library.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tavrin_linphone/src/bindings.h"
#include "tests/support/test_paths.h"
#include "tavrin_linphone/src/c_string.h"
#include "tests/tavrin_linphone/scoped_env.h"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

const std::string kBundle = testing_support::bundleDir();

}  // namespace

TEST(RealLiblinphone, TheBundleLinksTheSystemLibrariesAndResources) {
  for (const char* lib : {"lib/liblinphone.so.10", "lib/libbctoolbox.so.1"}) {
    EXPECT_TRUE(fs::is_symlink(kBundle + "/" + lib)) << lib;
    EXPECT_TRUE(fs::is_regular_file(kBundle + "/" + lib)) << lib << " points nowhere";
  }
  EXPECT_TRUE(fs::exists(kBundle + "/share/linphone/rootca.pem"));
  EXPECT_TRUE(fs::exists(kBundle + "/share/sounds/linphone/rings/notes_of_the_optimistic.mkv"));
  EXPECT_TRUE(fs::exists(kBundle + "/share/sounds/linphone/rings/oldphone-mono.wav"));
  EXPECT_TRUE(fs::exists(kBundle + "/share/belr/grammars"));
}

TEST(RealLiblinphone, EveryEntryResolvesThroughTheBundle) {
  ScopedEnv env(kLinphoneEnvVar, kBundle + "/lib");
  EXPECT_EQ(linphoneResourcesDir(), kBundle + "/share");
  LibraryHandle linphone = loadLinphone();
  LibraryHandle bctoolbox = loadBctoolbox();
  ASSERT_NE(linphone, nullptr);
  ASSERT_NE(bctoolbox, nullptr);

  const LinphoneBindings lp(linphone, bctoolbox);  // throws at the first missing function
  EXPECT_EQ(kRequiredLinphoneFunctions, 190);
  EXPECT_EQ(kOptionalLinphoneFunctions, 10);

  const std::string version = readCString(lp.linphone_core_get_version()).value_or("");
  RecordProperty("liblinphone", version);
  if (version.rfind("5.1.", 0) == 0) {
    // What liblinphone 5.1 lacks; the engine takes the 5.1 way for each.
    EXPECT_EQ(lp.linphone_core_enable_call_tone_indications, nullptr);
    EXPECT_EQ(lp.linphone_call_params_set_account, nullptr);
    EXPECT_EQ(lp.linphone_call_params_get_account, nullptr);
    EXPECT_EQ(lp.linphone_call_get_request_address, nullptr);
    EXPECT_EQ(lp.linphone_call_params_set_input_audio_device, nullptr);
    EXPECT_EQ(lp.linphone_call_params_set_output_audio_device, nullptr);
  }
  // What it exports without declaring it, for the registration's Contact:
  // bound on the build the engine was proven on, which the installed one
  // must be for the resume's Contact to be the line's own (the calls' sip
  // tests); left unbound on any other.
  EXPECT_TRUE(internalsProvenOn(version)) << "liblinphone " << version;
  const bool proven = internalsProvenOn(version);
  EXPECT_EQ(lp.linphone_proxy_config_get_op != nullptr, proven);
  EXPECT_EQ(lp.sal_address_new != nullptr, proven);
  EXPECT_EQ(lp.sal_address_unref != nullptr, proven);
  EXPECT_EQ(lp.sal_op_set_contact_address != nullptr, proven);
}

TEST(RealLiblinphone, ACoreFindsItsRingsInTheBundlesShare) {
  // The library itself reads share/: its default ring comes from there.
  const fs::path data =
      fs::temp_directory_path() / ("tavrin-linphone-core-" + std::to_string(getpid()));
  fs::create_directories(data);
  ScopedEnv home("HOME", data.string());
  ScopedEnv env(kLinphoneEnvVar, kBundle + "/lib");
  const LinphoneBindings lp(loadLinphone(), loadBctoolbox());

  lp.linphone_logging_service_set_log_level_mask(lp.linphone_logging_service_get(), 0);
  LinphoneFactory* factory = lp.linphone_factory_get();
  lp.linphone_factory_set_data_dir(factory, data.c_str());
  lp.linphone_factory_set_config_dir(factory, data.c_str());
  lp.linphone_factory_set_top_resources_dir(factory, linphoneResourcesDir().c_str());
  LinphoneCore* core = lp.linphone_factory_create_core_3(factory, nullptr, nullptr, nullptr);
  ASSERT_NE(core, nullptr);
  const auto ring = readCString(lp.linphone_core_get_ring(core));
  lp.linphone_core_unref(core);
  fs::remove_all(data);

  ASSERT_TRUE(ring.has_value());
  EXPECT_EQ(*ring, kBundle + "/share/sounds/linphone/rings/notes_of_the_optimistic.mkv");
}
