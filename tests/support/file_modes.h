#pragma once
// What the tests of the program's files and folders read of them: a path's
// permission bits, and the umask most desktops run with, held for as long as
// an object lives.
#include <sys/stat.h>

#include <filesystem>

namespace testing_support {

// The permission bits of the path itself (a link's own, not its target's);
// 0 when nothing is there.
inline unsigned modeOf(const std::filesystem::path& p) {
  struct stat info {};
  if (::lstat(p.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// umask(022) while the object lives; the previous mask comes back after.
struct Umask022 {
  Umask022() : previous(::umask(022)) {}
  ~Umask022() { ::umask(previous); }
  Umask022(const Umask022&) = delete;
  Umask022& operator=(const Umask022&) = delete;
  mode_t previous;
};

}  // namespace testing_support
