/*
 * Drives a ReadableWatch with a real socket pair and turns the GLib main loop by hand to count its
 * calls. A blocking iteration is used where a call is due, and runPending where none may come.
 * Unread data keeps the descriptor ready, so whether a test takes the byte decides if the watch
 * may fire again.
 */
#include <gtest/gtest.h>

#include <glib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/async/readable_watch.h"

namespace {

// Both ends of a datagram socket pair, closed at the end.
struct SocketPair {
  // Tests watch fds[0] and write to fds[1].
  SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0); }
  ~SocketPair() {
    close(fds[0]);
    close(fds[1]);
  }
  void send() { ASSERT_EQ(::send(fds[1], "x", 1, 0), 1); }
  void take() {
    char byte = 0;
    ASSERT_EQ(recv(fds[0], &byte, 1, 0), 1);
  }
  int fds[2] = {-1, -1};
};

void runPending() {
  // Never blocks, and stops after 50 turns because an unread byte would keep a live watch ready
  // without end.
  for (int i = 0; i < 50 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

TEST(ReadableWatch, FiresWhileDataWaitsAndNeverAfterCancel) {
  SocketPair pair;
  int fired = 0;
  platform::ReadableWatch watch =
      platform::ReadableWatch::start(pair.fds[0], [&] { ++fired; });
  ASSERT_TRUE(watch.active());
  runPending();
  EXPECT_EQ(fired, 0) << "nothing to read yet";

  pair.send();
  g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(fired, 1);
  // Level-triggered: unread, it fires again.
  g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(fired, 2);
  pair.take();
  runPending();
  EXPECT_EQ(fired, 2);

  watch.cancel();
  EXPECT_FALSE(watch.active());
  // The byte is left unread on purpose: a watch still attached would fire in the turns that
  // follow.
  pair.send();
  runPending();
  EXPECT_EQ(fired, 2);
}

TEST(ReadableWatch, ACancelFromInsideItsOwnCallRestsTheWatch) {
  SocketPair pair;
  int fired = 0;
  // Declared before it is started so that the callback can refer to it and cancel it in mid-call.
  platform::ReadableWatch watch;
  watch = platform::ReadableWatch::start(pair.fds[0], [&] {
    ++fired;
    watch.cancel();
  });
  pair.send();
  g_main_context_iteration(nullptr, TRUE);
  runPending();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(watch.active());
}

TEST(ReadableWatch, ADescriptorClosedUnderItEndsTheWatchWithoutACall) {
  // A bare array, not SocketPair, whose destructor would close fds[0] a second time.
  int fds[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
  int fired = 0;
  platform::ReadableWatch watch = platform::ReadableWatch::start(fds[0], [&] { ++fired; });
  close(fds[0]);
  runPending();
  EXPECT_FALSE(watch.active());
  EXPECT_EQ(fired, 0);
  close(fds[1]);
}

TEST(ReadableWatch, MovedTheWatchStaysOneAndNoDescriptorIsNone) {
  EXPECT_FALSE(platform::ReadableWatch::start(-1, [] {}).active());
  SocketPair pair;
  int fired = 0;
  platform::ReadableWatch first = platform::ReadableWatch::start(pair.fds[0], [&] { ++fired; });
  platform::ReadableWatch second = std::move(first);
  EXPECT_FALSE(first.active());
  EXPECT_EQ(second.fd(), pair.fds[0]);
  pair.send();
  g_main_context_iteration(nullptr, TRUE);
  // A single call shows that the move passed the watch on and left no second one behind.
  EXPECT_EQ(fired, 1);
  pair.take();
}

}  // namespace
