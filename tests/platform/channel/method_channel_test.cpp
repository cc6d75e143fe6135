/*
 * Checks MethodChannel calls from end to end over one BinaryMessenger. A caller and a handler meet
 * by channel name; the call goes out as bytes, the main loop delivers it, and the answer completes
 * the caller's task. The tests turn the loop through awaitTask or runUntil. They also cover the
 * ways a call can end without a proper answer: no handler, a dropped result, a messenger that is
 * gone, or a handler that throws.
 */
#include "platform/channel/method_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/channel/binary_messenger.h"
#include "platform/channel/standard_message_codec.h"
#include "platform/channel/standard_method_codec.h"
#include "tests/support/error_capture.h"
#include "tests/support/run_loop.h"

using platform::BinaryMessenger;
using platform::ChannelBytes;
using platform::ChannelValue;
using platform::MethodCall;
using platform::MethodChannel;
using platform::MethodResponse;
using platform::MethodResult;
using testing_support::awaitTask;
using testing_support::runUntil;

namespace {

// Each test gets its own messenger, so handlers installed under a name cannot leak into the next
// test.
struct MethodChannelTest : ::testing::Test {
  std::shared_ptr<BinaryMessenger> messenger = BinaryMessenger::create();
};

}  // namespace

TEST_F(MethodChannelTest, HandlerAnswersLaterNeverInsideTheCall) {
  MethodChannel handlerSide(messenger, "test/a");
  int calls = 0;
  // The result is taken by value: the handler owns the duty to answer and may move it elsewhere,
  // as "later" does.
  handlerSide.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
    ++calls;
    if (call.method == "echo") return result.success(call.arguments);
    if (call.method == "fail") return result.error("boom", "se rompió", 7);
    if (call.method == "later") {
      // Answered from another thread, a while after the handler returned.
      std::thread([r = std::move(result)]() mutable { r.success("tarde"); }).detach();
      return;
    }
    // The result is destroyed on return, and that alone sends notImplemented, so the caller is not
    // left waiting.
    if (call.method == "drop") return;  // dropped unanswered
    result.notImplemented();
  });
  // A second object with the same name and messenger; the name is what joins the two sides.
  MethodChannel callerSide(messenger, "test/a");

  auto echo = callerSide.invokeMethod("echo", ChannelValue(platform::ChannelMap{{"k", true}}));
  EXPECT_EQ(calls, 0) << "delivered by the main loop, not inside invokeMethod";
  const auto echoed = awaitTask(echo);
  ASSERT_TRUE(echoed.isSuccess());
  EXPECT_TRUE(echoed.result() == ChannelValue(platform::ChannelMap{{"k", true}}));

  const auto failed = awaitTask(callerSide.invokeMethod("fail"));
  ASSERT_TRUE(failed.isError());
  EXPECT_EQ(failed.errorCode(), "boom");
  EXPECT_EQ(failed.errorMessage(), "se rompió");
  EXPECT_TRUE(failed.errorDetails() == ChannelValue(7));

  const auto later = awaitTask(callerSide.invokeMethod("later"));
  ASSERT_TRUE(later.isSuccess());
  EXPECT_TRUE(later.result() == ChannelValue("tarde"));

  EXPECT_TRUE(awaitTask(callerSide.invokeMethod("drop")).isNotImplemented());
  EXPECT_TRUE(awaitTask(callerSide.invokeMethod("other")).isNotImplemented());
}

TEST_F(MethodChannelTest, NobodyListeningMeansNotImplemented) {
  MethodChannel caller(messenger, "test/nobody");
  EXPECT_TRUE(awaitTask(caller.invokeMethod("x", 1)).isNotImplemented());

  // A channel object removes the handler it installed when it goes, and only that one.
  auto handler = std::make_unique<MethodChannel>(messenger, "test/b");
  // The next line creates and destroys a channel of the same name that installed nothing, and this
  // handler must survive it.
  handler->setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(true); });
  { MethodChannel otherObjectSameName(messenger, "test/b"); }
  // This caller speaks on "test/nobody", so the handler just installed on "test/b" does not answer
  // it.
  EXPECT_TRUE(awaitTask(caller.invokeMethod("x")).isNotImplemented());
  MethodChannel callerB(messenger, "test/b");
  EXPECT_TRUE(awaitTask(callerB.invokeMethod("x")).isSuccess());
  handler.reset();
  EXPECT_TRUE(awaitTask(callerB.invokeMethod("x")).isNotImplemented());
}

TEST_F(MethodChannelTest, CallsInFlightWhenTheMessengerGoesAreAnsweredNotImplemented) {
  MethodChannel handlerSide(messenger, "test/c");
  handlerSide.setMethodCallHandler([](const MethodCall&, MethodResult r) { r.success(1); });
  MethodChannel caller(messenger, "test/c");
  auto pending = caller.invokeMethod("x");
  // The loop has not turned since invokeMethod, so the call is still undelivered. The handler
  // would have answered 1; notImplemented shows that the channels do not keep the messenger alive.
  messenger.reset();
  EXPECT_TRUE(awaitTask(pending).isNotImplemented());
  // A call made after the messenger has gone ends the same way as one caught in flight.
  EXPECT_TRUE(awaitTask(caller.invokeMethod("x")).isNotImplemented());
}

TEST_F(MethodChannelTest, HandlersRunOnTheMainThreadWhateverThreadSends) {
  const auto mainThread = std::this_thread::get_id();
  std::thread::id handlerThread;
  MethodChannel handlerSide(messenger, "test/d");
  handlerSide.setMethodCallHandler([&](const MethodCall&, MethodResult r) {
    handlerThread = std::this_thread::get_id();
    r.success();
  });
  // Atomic because the wait polls it from the main thread while the callback's thread is what the
  // test is checking.
  std::atomic<bool> replied{false};
  std::thread::id replyThread;
  // Encoded by hand because the test goes below MethodChannel and sends raw bytes from another
  // thread.
  const auto bytes = platform::StandardMethodCodec().encodeMethodCall({"x", {}});
  // Joining waits for send to return, not for the reply. The main loop stands still meanwhile, so
  // handler and reply run later, inside runUntil.
  std::thread([&] {
    messenger->send("test/d", bytes, [&](std::optional<ChannelBytes>) {
      replyThread = std::this_thread::get_id();
      replied = true;
    });
  }).join();
  ASSERT_TRUE(runUntil([&] { return replied.load(); }));
  EXPECT_EQ(handlerThread, mainThread);
  EXPECT_EQ(replyThread, mainThread);
}

TEST_F(MethodChannelTest, AThrowingHandlerOrAnUnencodableAnswerStillAnswers) {
  // Takes the errors reported while the loop delivers, so it is set up before the first call.
  testing_support::ErrorCapture errors;
  MethodChannel handlerSide(messenger, "test/e");
  handlerSide.setMethodCallHandler([](const MethodCall& call, MethodResult r) {
    if (call.method == "throw") throw std::runtime_error("manejador roto");
    // Not valid UTF-8, so the handler returns normally and the failure comes when its answer is
    // encoded.
    r.success(std::string("caf\xe9"));
  });
  MethodChannel caller(messenger, "test/e");
  EXPECT_TRUE(awaitTask(caller.invokeMethod("throw")).isNotImplemented());
  const auto bad = awaitTask(caller.invokeMethod("bad"));
  ASSERT_TRUE(bad.isError());
  EXPECT_EQ(bad.errorCode(), "unencodable-response");
  // One report for the exception and one for the answer that could not be encoded; the caller's
  // reply does not replace the report.
  ASSERT_EQ(errors.errors.size(), 2u);
  EXPECT_EQ(errors.errors[0], "manejador roto");

  // Arguments that cannot be encoded fail the call at once.
  auto refused = caller.invokeMethod("x", std::string("caf\xe9"));
  // Already failed with no turn of the loop: the arguments are encoded inside invokeMethod, and
  // the error is kept in the task, not thrown at the call.
  ASSERT_TRUE(refused.isFailed());
  EXPECT_THROW(refused.result(), platform::ChannelCodecError);
}
