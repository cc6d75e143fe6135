/*
 * Checks the desktop's link to the notification service: whether a session bus seems present,
 * which address is used for it, and how the system's notification settings are opened. The
 * functions under test read environment variables, so each case sets these for its own scope and
 * points them at sockets, plain files and small scripts in a temporary directory. The settings
 * tool runs as a separate process and reports through a file, for which the test has to wait.
 */
#include "velkira/src/notifications/drivers/desktop/velkira_os_notifications_io.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/scoped_env.h"

using testing_support::TempDir;

namespace {

// A listening Unix-domain socket at path, closed (and removed) with the object.
class UnixSocket {
 public:
  // Binding creates the socket file at path, which is enough for a check that looks at the kind of
  // file.
  explicit UnixSocket(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, so the last byte stays zero from the
    // initialisation and the path is always terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    // A non-fatal failure, because the fatal assertions return from their function and cannot be
    // used in a constructor.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << path;
  }
  // Closing the descriptor does not remove the socket file, so it is unlinked separately.
  ~UnixSocket() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }

 private:
  int fd_ = -1;
  std::string path_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(SessionBusCheck, TheAddressListDecidesAndTheRuntimeDirOnlyWithoutOne) {
  // Declared before the sockets so that it is destroyed after them, while their destructors still
  // unlink files inside it.
  TempDir dir;
  std::filesystem::create_directories(dir.file("run"));
  std::filesystem::create_directories(dir.file("empty-run"));
  UnixSocket sock(dir.file("s"));
  UnixSocket runtimeBus(dir.file("run/bus"));
  std::ofstream(dir.file("plain")) << "not a socket";
  const std::string live = dir.file("s");
  const std::string gone = dir.file("missing");

  // nullopt leaves a variable unset. An address that is set but empty counts as unset, whereas one
  // with content decides alone, even if its socket is missing. One usable entry is enough: a
  // missing path followed by the live one gives true. Abstract and TCP entries have no file to
  // test and count as usable.
  struct Case {
    const char* name;
    std::optional<std::string> address;
    std::optional<std::string> runtimeDir;
    bool expected;
  } cases[] = {
      {"a socket path", "unix:path=" + live, std::nullopt, true},
      {"a path that does not exist", "unix:path=" + gone, std::nullopt, false},
      {"a path that is a plain file", "unix:path=" + dir.file("plain"), std::nullopt, false},
      {"the socket later in the list", "unix:path=" + gone + ";unix:path=" + live, std::nullopt,
       true},
      {"path= after a comma", "unix:guid=0123,path=" + live, std::nullopt, true},
      {"an abstract socket first, no file test", "unix:abstract=/tmp/dbus-x;unix:path=" + gone,
       std::nullopt, true},
      {"a TCP address after a missing path", "unix:path=" + gone + ";tcp:host=127.0.0.1,port=1",
       std::nullopt, true},
      {"a trailing separator names nothing", "unix:path=" + gone + ";", std::nullopt, false},
      {"a missing path is not rescued by the runtime dir", "unix:path=" + gone, dir.file("run"),
       false},
      {"no variable: the runtime dir's socket", std::nullopt, dir.file("run"), true},
      {"an empty variable: the runtime dir's socket", std::string(), dir.file("run"), true},
      {"no variable, a runtime dir without a bus", std::nullopt, dir.file("empty-run"), false},
      {"neither", std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    // Both variables are set in each case, including to nothing, so the session running the tests
    // cannot supply a bus of its own.
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(linuxSessionBusAvailable(), c.expected) << c.name;
  }
}

TEST(SessionBusCheck, TheAddressUsedIsTheVariableElseTheRuntimeDirsSocket) {
  {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::string("unix:abstract=x"));
    EXPECT_EQ(linuxSessionBusAddress(), "unix:abstract=x");
  }
  {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::string("/run/user/1000"));
    // The fallback appends /bus to the runtime directory and adds the unix:path= prefix; no such
    // file has to exist, as only the text is built.
    EXPECT_EQ(linuxSessionBusAddress(), "unix:path=/run/user/1000/bus");
  }
  {
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(linuxSessionBusAddress(), "");
  }
}

TEST(OpenOsNotificationSettings, StartsTheFirstInstalledToolDetachedWithItsArgument) {
  TempDir dir;
  // A stand-in tool that writes how it was started.
  auto install = [&](const std::string& folder, const std::string& name) {
    // Succeeds when the folder is already there, which the second tool in "both" relies on.
    std::filesystem::create_directories(dir.file(folder));
    const std::string path = dir.file(folder + "/" + name);
    // PATH holds only the stand-ins, so the script uses no other program by name.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s|' \"${0##*/}\" \"$@\" > \"$TOOL_OUT.tmp\"\n"
                           "/bin/mv \"$TOOL_OUT.tmp\" \"$TOOL_OUT\"\n";
    ::chmod(path.c_str(), 0755);
  };
  // "both" shows which tool is preferred, "kde" that the second is used when the first is absent,
  // and "none" that nothing is started.
  install("both", "gnome-control-center");
  install("both", "systemsettings");
  install("kde", "systemsettings");
  std::filesystem::create_directories(dir.file("none"));

  // The script's printf repeats its format for each argument, so the command line lists the tool's
  // name and then each argument, all ending in a bar. "systemsettings|kcm_notifications|" thus
  // means exactly one argument.
  struct Case {
    const char* folder;
    bool started;
    std::string commandLine;
  } cases[] = {
      {"both", true, "gnome-control-center|notifications|"},
      {"kde", true, "systemsettings|kcm_notifications|"},
      {"none", false, ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new file name per case, so output from an earlier case cannot satisfy the wait below.
    const std::string out = dir.file("out" + std::to_string(n++));
    // Replaces PATH completely, which hides settings tools installed on the machine.
    ScopedEnv path("PATH", dir.file(c.folder));
    ScopedEnv toolOut("TOOL_OUT", out);
    EXPECT_EQ(testing_support::awaitTask(openOsNotificationSettings()), c.started) << c.folder;
    if (c.started) {
      // The task finishes when the tool has been started, not when it has ended, so its file may
      // come later. The script writes to a .tmp file and renames it, so once this name exists its
      // content is complete.
      EXPECT_TRUE(testing_support::runUntil([&] { return std::filesystem::exists(out); }))
          << c.folder;
      EXPECT_EQ(readFile(out), c.commandLine) << c.folder;
    }
  }
}
