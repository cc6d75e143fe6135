// How the end of a call is classified and worded.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tavrin_linphone/src/call_end.h"

using tavrin::CallState;
using tavrin::classifyCallEnd;
using tavrin::classifyCallError;

// The rows follow the order of precedence: a local reason wins over everything, then having been
// connected, and only then the code. So 503 on a connected call is a normal end by the other side,
// while 486 on one never connected is a failure.
TEST(CallEnd, EndStatesAndReasons) {
  struct Case {
    // Set when the engine itself ended the call; it becomes the reason word for word and the state
    // is ended, even beside a 408.
    std::optional<std::string> local;
    bool connected;
    // Without a local reason or a connection, 300 already counts as failed while 200 is ended; 0
    // comes with no text and gives "Cancelada".
    int code;
    std::optional<std::string> errorText;
    CallState state;
    std::string reason;
  } cases[] = {
      // The engine's own endings keep their words, whatever the library says.
      {"603 Decline", false, 603, "603 Decline", CallState::ended, "603 Decline"},
      {"Colgada", true, 0, std::nullopt, CallState::ended, "Colgada"},
      {"Transferida a 300", true, 0, std::nullopt, CallState::ended, "Transferida a 300"},
      {"Cuenta desregistrada", false, 408, "408 Request Timeout", CallState::ended,
       "Cuenta desregistrada"},
      // A connected call the other side ended.
      {std::nullopt, true, 0, std::nullopt, CallState::ended, "Colgó el otro lado"},
      {std::nullopt, true, 503, "503 Service Unavailable", CallState::ended, "Colgó el otro lado"},
      // Never connected: the code decides.
      {std::nullopt, false, 486, "486 Busy Here", CallState::failed, "486 Busy Here"},
      {std::nullopt, false, 300, "300", CallState::failed, "300"},
      {std::nullopt, false, 200, "200 OK", CallState::ended, "200 OK"},
      {std::nullopt, false, 0, std::nullopt, CallState::ended, "Cancelada"},
  };
  for (const Case& c : cases) {
    // The reason labels a failing row, so rows that expect the same words, such as the two for the
    // other side hanging up, share a label.
    SCOPED_TRACE(c.reason);
    const auto end = classifyCallEnd(c.local, c.connected, c.code, c.errorText);
    EXPECT_EQ(end.state, c.state);
    EXPECT_EQ(end.reason, c.reason);
  }
}

// Here neither the connection nor a code is passed: without a local reason the state is failed.
// The wording comes from the first one available of local reason, error text and message, with
// "Error" as the last resort.
TEST(CallEnd, ErrorStatesAndReasons) {
  struct Case {
    std::optional<std::string> local;
    std::optional<std::string> errorText;
    // An empty message counts as none: both "" and nullopt end up as "Error", so the reason is not
    // left blank.
    std::optional<std::string> message;
    CallState state;
    std::string reason;
  } cases[] = {
      {"Colgada", "408 Request Timeout", "Request timeout", CallState::ended, "Colgada"},
      {std::nullopt, "408 Request Timeout", "Request timeout", CallState::failed,
       "408 Request Timeout"},
      {std::nullopt, std::nullopt, "Call failed", CallState::failed, "Call failed"},
      {std::nullopt, std::nullopt, "", CallState::failed, "Error"},
      {std::nullopt, std::nullopt, std::nullopt, CallState::failed, "Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const auto end = classifyCallError(c.local, c.errorText, c.message);
    EXPECT_EQ(end.state, c.state);
    EXPECT_EQ(end.reason, c.reason);
  }
}
