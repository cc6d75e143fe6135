#include "platform/async/readable_watch.h"

#include <glib-unix.h>
#include <glib.h>

#include <utility>

#include "platform/core/debug.h"

namespace platform {

ReadableWatch::ReadableWatch(ReadableWatch&& other) noexcept
    : id_(std::exchange(other.id_, 0)), fd_(std::exchange(other.fd_, -1)) {}

ReadableWatch& ReadableWatch::operator=(ReadableWatch&& other) noexcept {
  if (this != &other) {
    cancel();
    id_ = std::exchange(other.id_, 0);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ReadableWatch ReadableWatch::start(int fd, std::function<void()> fn) {
  ReadableWatch watch;
  if (fd < 0) return watch;
  auto* data = new std::function<void()>(std::move(fn));
  watch.fd_ = fd;
  watch.id_ = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_PRI),
      [](gint, GIOCondition condition, gpointer p) -> gboolean {
        // A descriptor closed under the watch would wake the loop at once on
        // every iteration: the watch ends instead.
        if (condition & G_IO_NVAL) return G_SOURCE_REMOVE;
        try {
          (*static_cast<std::function<void()>*>(p))();
        } catch (...) {
          reportUnhandledError(std::current_exception());
        }
        // A cancel from inside fn has destroyed the source already; returning
        // CONTINUE for a destroyed source is harmless.
        return G_SOURCE_CONTINUE;
      },
      data, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  return watch;
}

bool ReadableWatch::active() const {
  return id_ != 0 && g_main_context_find_source_by_id(nullptr, id_) != nullptr;
}

void ReadableWatch::cancel() {
  if (id_ == 0) return;
  if (GSource* source = g_main_context_find_source_by_id(nullptr, id_)) g_source_destroy(source);
  id_ = 0;
  fd_ = -1;
}

}  // namespace platform
