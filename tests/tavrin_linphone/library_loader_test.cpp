#include "tavrin_linphone/src/library_loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tavrin_sip/src/sip_exception.h"
#include "tests/tavrin_linphone/scoped_env.h"

using namespace tavrin;

TEST(LibraryLoader, ParentDirectoryIsAPathOperation) {
  struct Case {
    const char* path;
    const char* parent;
  } cases[] = {{"/opt/tavrin/lib", "/opt/tavrin"},
               {"/opt/tavrin/lib/", "/opt/tavrin"},
               {"/opt/tavrin/lib//", "/opt/tavrin"},
               {"/lib", "/"},
               {"/", "/"},
               {"lib", "."},
               {"bundle/lib", "bundle"},
               {"/a//lib", "/a"}};
  for (const auto& c : cases) EXPECT_EQ(parentDirectory(c.path), c.parent) << c.path;
}

TEST(LibraryLoader, TheVariableChoosesTheLibraryDirectoryAndItsShareSibling) {
  {
    ScopedEnv env(kLinphoneEnvVar, "/opt/linphone/lib");
    EXPECT_EQ(linphoneLibraryDir(), "/opt/linphone/lib");
    EXPECT_EQ(linphoneResourcesDir(), "/opt/linphone/share");
  }
  {
    ScopedEnv env(kLinphoneEnvVar, "/opt/linphone/lib/");
    EXPECT_EQ(linphoneResourcesDir(), "/opt/linphone/share");
  }
  {
    ScopedEnv env(kLinphoneEnvVar, "/lib");
    EXPECT_EQ(linphoneResourcesDir(), "/share");
  }
}

TEST(LibraryLoader, WithoutTheVariableTheProgramsOwnLibAndShareAreUsed) {
  const std::string exe = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  EXPECT_EQ(exeDir(), exe);
  for (const auto& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ScopedEnv env(kLinphoneEnvVar, value);  // empty counts as unset
    EXPECT_EQ(linphoneLibraryDir(), exe + "/lib");
    EXPECT_EQ(linphoneResourcesDir(), exe + "/share");
  }
}

TEST(LibraryLoader, OpensOnlyTheExactPath) {
  // The test program has no lib/ beside it, and the system's liblinphone is not
  // taken in its place: the loader's text names the path that was tried.
  ScopedEnv env(kLinphoneEnvVar, std::nullopt);
  ScopedEnv searchPath("LD_LIBRARY_PATH", "/usr/lib/x86_64-linux-gnu");
  try {
    (void)loadLinphone();
    FAIL() << "liblinphone opened from outside the program's lib directory";
  } catch (const SipException& e) {
    EXPECT_EQ(e.message().rfind("No se pudo cargar liblinphone: ", 0), 0u) << e.message();
    EXPECT_NE(e.message().find(exeDir() + "/lib/liblinphone.so.10"), std::string::npos)
        << e.message();
    EXPECT_EQ(e.code(), std::nullopt);
  }
  EXPECT_EQ(loadBctoolbox(), nullptr);
}

TEST(LibraryLoader, AMissingLibraryGivesTheLoadersText) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tavrin-no-linphone-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ScopedEnv env(kLinphoneEnvVar, dir.string());
  try {
    (void)loadLinphone();
    FAIL() << "expected a SipException";
  } catch (const SipException& e) {
    // The rest is the system loader's own words ("cannot open shared object file: ...").
    const std::string expected =
        "No se pudo cargar liblinphone: " + (dir / "liblinphone.so.10").string() + ": ";
    EXPECT_EQ(e.message().substr(0, expected.size()), expected);
    EXPECT_GT(e.message().size(), expected.size());
  }
  EXPECT_EQ(loadBctoolbox(), nullptr);  // no error: liblinphone stands in for it
  std::filesystem::remove_all(dir);
}
