#include "src/app_instance_lock.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "src/app_paths.h"

namespace tavrin {

namespace {

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

bool AppInstanceLock::claim(const std::string& dataDir, std::function<void()> raise) {
  makeOwnerOnlyDirectory(dataDir);
  const std::string path = dataDir + "/" + kInstanceLockName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    g_printerr("No se pudo abrir %s (%s): no se comprueba si ya hay otro Tavrin Diduzav abierto\n",
               path.c_str(), std::strerror(errno));
    return true;
  }
  // Before the lock: a later start may signal as soon as it sees it taken.
  static std::function<void()>* raiser = nullptr;
  auto* previous = raiser;
  raiser = new std::function<void()>(std::move(raise));
  delete previous;
  static guint source = 0;
  if (source == 0) {
    source = g_unix_signal_add(
        SIGUSR1,
        [](gpointer) -> gboolean {
          if (raiser && *raiser) (*raiser)();
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_SETLK, &lock) == 0) {
    // Kept open for the run: closing it would drop the lock.
    return true;
  }
  const int error = errno;
  if (error != EACCES && error != EAGAIN) {
    g_printerr("No se pudo bloquear %s (%s): no se comprueba si ya hay otro Tavrin Diduzav "
               "abierto\n",
               path.c_str(), std::strerror(error));
    ::close(fd);
    return true;
  }
  struct flock holder = wholeFile(F_WRLCK);
  const bool known = ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK &&
                     holder.l_pid > 0 && holder.l_pid != ::getpid();
  ::close(fd);
  if (known) {
    ::kill(holder.l_pid, SIGUSR1);
    g_printerr("Tavrin Diduzav ya está abierto con estos datos (proceso %d): se trae su ventana al "
               "frente.\n",
               static_cast<int>(holder.l_pid));
  } else {
    g_printerr("Tavrin Diduzav ya está abierto con estos datos.\n");
  }
  return false;
}

}  // namespace tavrin
