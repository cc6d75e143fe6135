/*
 * Logs through GLib and checks that warnings and criticals reach one handler with their text,
 * library and level, on the thread that runs the loop, while a plain message does not.
 */
#include "platform/core/toolkit_errors.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/run_loop.h"

TEST(ToolkitErrors, GLibWarningsAndCriticalsReachTheHandlerOnTheUiThread) {
  platform::installToolkitErrorCapture();
  platform::installToolkitErrorCapture();  // a second call changes nothing
  std::vector<platform::ToolkitErrorDetails> seen;
  std::vector<std::thread::id> threads;
  auto previous = platform::setToolkitErrorHandler([&](const platform::ToolkitErrorDetails& d) {
    seen.push_back(d);
    threads.push_back(std::this_thread::get_id());
  });

  g_log("Gtk", G_LOG_LEVEL_WARNING, "algo raro %d", 1);
  g_log("GLib-GObject", G_LOG_LEVEL_CRITICAL, "afirmación fallida");
  g_log("Gtk", G_LOG_LEVEL_MESSAGE, "solo un mensaje");
  // The logging thread has already ended when the loop runs below, so its warning must have been
  // handed over to this thread for the id check to hold.
  std::thread([] { g_log("Gdk", G_LOG_LEVEL_WARNING, "desde otro hilo"); }).join();
  ASSERT_TRUE(testing_support::runUntil([&] { return seen.size() >= 3; }));

  ASSERT_EQ(seen.size(), 3u) << "a plain message is no error";
  EXPECT_EQ(seen[0].exception, "algo raro 1");
  EXPECT_EQ(seen[0].library, "Gtk");
  EXPECT_EQ(seen[0].context, "WARNING");
  EXPECT_EQ(seen[1].context, "CRITICAL");
  EXPECT_EQ(seen[2].exception, "desde otro hilo");
  for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());

  // The handler in place before keeps working once put back.
  platform::setToolkitErrorHandler(previous);
}
