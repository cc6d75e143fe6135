#include "src/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/async/sql_worker.h"
#include "tests/support/file_modes.h"
#include "tests/support/peer_process.h"

namespace fs = std::filesystem;

using testing_support::modeOf;
using testing_support::Umask022;

namespace {

// Sets variables for one test and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

std::string read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(AppPaths, DirectoriesFollowTheEnvironmentEveryTime) {
  using Opt = std::optional<std::string>;
  testing_support::TempDir tmp;  // stands in for the system's temporary directory
  const std::string t = tmp.path();
  struct Case {
    Opt dataHome, stateHome, home, tmpdir;
    std::string data, state;
  } cases[] = {
      {"/x", "/y", "/home/op", {}, "/x/tavrin_connect", "/y/tavrin_connect"},
      {{},
       {},
       "/home/op",
       {},
       "/home/op/.local/share/tavrin_connect",
       "/home/op/.local/state/tavrin_connect"},
      {"",
       "",
       "/home/op",
       {},
       "/home/op/.local/share/tavrin_connect",
       "/home/op/.local/state/tavrin_connect"},
      {"/x", {}, {}, t, "/x/tavrin_connect", t + "/.local/state/tavrin_connect"},
      {{}, {}, {}, t, t + "/.local/share/tavrin_connect", t + "/.local/state/tavrin_connect"},
      {{}, {}, "", t + "/", t + "/.local/share/tavrin_connect", t + "/.local/state/tavrin_connect"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("XDG_DATA_HOME", c.dataHome);
    env.set("XDG_STATE_HOME", c.stateHome);
    env.set("HOME", c.home);
    env.set("TMPDIR", c.tmpdir);
    EXPECT_EQ(tavrin::appDataDir(), c.data);
    EXPECT_EQ(tavrin::sessionLogDir(), c.state);
  }
}

TEST(AppPaths, ClearSessionLogsRemovesOnlyTheSessionDirectory) {
  testing_support::TempDir dir;
  ScopedEnv env;
  env.set("XDG_STATE_HOME", dir.file("state"));
  env.set("XDG_DATA_HOME", dir.file("data"));
  testing_support::writeFile(dir.file("state/tavrin_connect/linphone.log"), "anterior");
  testing_support::writeFile(dir.file("state/tavrin_connect/sub/otro.log"), "anterior");
  testing_support::writeFile(dir.file("state/vecino.txt"), "queda");
  testing_support::writeFile(dir.file("data/tavrin_connect/tavrin_app.db"), "datos");

  tavrin::clearSessionLogs();
  EXPECT_FALSE(fs::exists(dir.file("state/tavrin_connect")));
  EXPECT_TRUE(fs::exists(dir.file("state/vecino.txt")));
  EXPECT_TRUE(fs::exists(dir.file("data/tavrin_connect/tavrin_app.db")));
  tavrin::clearSessionLogs();  // nothing there: still fine
  EXPECT_FALSE(fs::exists(dir.file("state/tavrin_connect"))) << "not created again";
}

TEST(AppPaths, LegacyDatabasesAreCopiedOnceWithoutOverwriting) {
  testing_support::TempDir dir;
  ScopedEnv env;
  env.set("XDG_DATA_HOME", dir.file("data"));
  const fs::path data = dir.file("data/tavrin_connect");
  const fs::path cwd = dir.file("cwd/legacy"), exe = dir.file("exe/legacy");
  testing_support::writeFile(cwd / "tavrin_app.db", "del directorio de trabajo");
  testing_support::writeFile(exe / "tavrin_app.db", "del ejecutable");
  testing_support::writeFile(exe / "tavrin_settings.db", "ajustes");
  testing_support::writeFile(cwd / "sub/interno.db", "en una subcarpeta");
  testing_support::writeFile(cwd / "ya_estaba.db", "viejo");
  testing_support::writeFile(data / "ya_estaba.db", "nuevo");
  testing_support::writeFile(dir.file("fuera/real.db"), "por enlace");
  fs::create_symlink(dir.file("fuera/real.db"), cwd / "enlace.db");
  fs::create_symlink(dir.file("fuera/no_existe.db"), cwd / "roto.db");

  std::vector<std::string> pointedAt;
  tavrin::DatabaseLayerLocation layer{"legacy",
                                      [&](const std::string& p) { pointedAt.push_back(p); }};
  tavrin::useAppDataDirForDatabases(layer, {dir.file("cwd"), dir.file("exe"), dir.file("cwd")});

  EXPECT_EQ(read(data / "tavrin_app.db"), "del directorio de trabajo")
      << "the working directory comes first";
  EXPECT_EQ(read(data / "tavrin_settings.db"), "ajustes");
  EXPECT_EQ(read(data / "ya_estaba.db"), "nuevo") << "never overwritten";
  EXPECT_EQ(read(data / "enlace.db"), "por enlace") << "links are followed";
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / "enlace.db")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(data / "roto.db")));
  EXPECT_FALSE(fs::exists(data / "sub"));
  EXPECT_FALSE(fs::exists(data / "interno.db"));
  EXPECT_EQ(pointedAt, std::vector<std::string>{data.string()});

  // A second start copies nothing new and changes nothing.
  testing_support::writeFile(cwd / "tavrin_app.db", "cambiado después");
  tavrin::useAppDataDirForDatabases(layer, {dir.file("cwd"), dir.file("exe")});
  EXPECT_EQ(read(data / "tavrin_app.db"), "del directorio de trabajo");
}

TEST(AppPaths, AFailureStopsTheCopyButTheLayerIsPointedAtTheDataDirectory) {
  testing_support::TempDir dir;
  ScopedEnv env;
  testing_support::writeFile(dir.file("archivo"), "no es una carpeta");
  env.set("XDG_DATA_HOME",
          dir.file("archivo"));  // the data directory cannot be created under a file
  testing_support::writeFile(dir.file("cwd/legacy/a.db"), "a");
  std::vector<std::string> pointedAt;
  tavrin::useAppDataDirForDatabases(
      {"legacy", [&](const std::string& p) { pointedAt.push_back(p); }}, {dir.file("cwd")});
  EXPECT_EQ(pointedAt, std::vector<std::string>{dir.file("archivo") + "/tavrin_connect"});
}

TEST(AppPaths, FoldersAndFilesThatHoldSecretsEndTheOwnersAlone) {
  Umask022 mask;
  testing_support::TempDir dir;
  // A folder left 0755, and one that does not exist yet (nor its parent).
  fs::create_directories(dir.file("vieja"));
  ::chmod(dir.file("vieja").c_str(), 0755);
  EXPECT_TRUE(tavrin::makeOwnerOnlyDirectory(dir.file("vieja")));
  EXPECT_EQ(modeOf(dir.file("vieja")), 0700u);
  EXPECT_TRUE(tavrin::makeOwnerOnlyDirectory(dir.file("padre/nueva")));
  EXPECT_EQ(modeOf(dir.file("padre/nueva")), 0700u);
  EXPECT_EQ(modeOf(dir.file("padre")), 0755u) << "a parent is not the program's to change";
  testing_support::writeFile(dir.file("archivo"), "x");
  EXPECT_FALSE(tavrin::makeOwnerOnlyDirectory(dir.file("archivo")));

  // Files: a wide one tightened with its content kept, a missing one left missing.
  struct Case {
    const char* name;
    unsigned before;
    unsigned after;
  };
  for (const Case& c : {Case{"abierto", 0644, 0600}, Case{"todos", 0666, 0600},
                        Case{"propio", 0600, 0600}, Case{"solo_lectura", 0440, 0400}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.file(c.name);
    testing_support::writeFile(file, "contenido");
    ::chmod(file.c_str(), c.before);
    tavrin::restrictFileToOwner(file.string());
    EXPECT_EQ(modeOf(file), c.after);
    EXPECT_EQ(read(file), "contenido");
  }
  tavrin::restrictFileToOwner(dir.file("no_existe"));
  EXPECT_FALSE(fs::exists(dir.file("no_existe")));
  // A link is not followed: what it points at is not the program's file.
  testing_support::writeFile(dir.file("ajeno"), "ajeno");
  ::chmod(dir.file("ajeno").c_str(), 0644);
  fs::create_symlink(dir.file("ajeno"), dir.file("enlace"));
  tavrin::restrictFileToOwner(dir.file("enlace"));
  EXPECT_EQ(modeOf(dir.file("ajeno")), 0644u);

  // A file another program appends to: created 0600, or tightened as it is.
  tavrin::makeOwnerOnlyFile(dir.file("nuevo.log"));
  EXPECT_EQ(modeOf(dir.file("nuevo.log")), 0600u);
  EXPECT_EQ(read(dir.file("nuevo.log")), "");
  testing_support::writeFile(dir.file("viejo.log"), "líneas anteriores");
  ::chmod(dir.file("viejo.log").c_str(), 0644);
  tavrin::makeOwnerOnlyFile(dir.file("viejo.log"));
  EXPECT_EQ(modeOf(dir.file("viejo.log")), 0600u);
  EXPECT_EQ(read(dir.file("viejo.log")), "líneas anteriores");
}

TEST(AppPaths, TheDataDirectoryIsMadeOwnerOnly) {
  Umask022 mask;
  for (bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "left 0755 by an older version" : "created");
    testing_support::TempDir dir;
    ScopedEnv env;
    env.set("XDG_DATA_HOME", dir.file("data"));
    if (existed) {
      testing_support::writeFile(dir.file("data/tavrin_connect/tavrin_app.db"), "datos");
      ::chmod(dir.file("data/tavrin_connect").c_str(), 0755);
    }
    tavrin::useAppDataDirForDatabases({"legacy", nullptr}, {});
    EXPECT_EQ(modeOf(dir.file("data/tavrin_connect")), 0700u);
  }
}

TEST(AppPaths, TheEntryPointsTheSqlWorkerAtTheDataDirectory) {
  testing_support::TempDir dir;
  ScopedEnv env;
  env.set("XDG_DATA_HOME", dir.file("data"));
  testing_support::writeFile(
      fs::path(dir.file("cwd")) / platform::SqlWorker::kDefaultDatabasesFolder / "tavrin_app.db",
      "viejo");
  const fs::path before = fs::current_path();
  fs::current_path(dir.file("cwd"));
  tavrin::useAppDataDirForDatabases();
  fs::current_path(before);
  EXPECT_EQ(read(dir.file("data/tavrin_connect/tavrin_app.db")), "viejo");
  EXPECT_EQ(platform::SqlWorker::instance().databasesPath(), dir.file("data/tavrin_connect"));
}
