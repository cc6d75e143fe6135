/*
 * Checks the functions that turn calls, contacts and accounts into the words shown on screen.
 * Durations and state labels are compared with fixed tables, with the elapsed time taken from a
 * manual clock so it comes out exact. The title functions look through a list for a match and fall
 * back to text made from the call or the id; they are run on small stubs as well as on the stored
 * models, because they accept different element types.
 */
#include "src/features/call/presentation/call_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/async/manual_clock.h"
#include "src/features/account/domain/sip_account_model.h"
#include "src/features/contacts/domain/contact.h"

using namespace tavrin;
using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Missing and negative durations both read as zero. The hour part appears from one hour on, is not
// padded and does not wrap at a day: 123 h 7 s gives "123:00:07". Since fractions are dropped,
// 59:59.999 stays "59:59" and does not roll over to "1:00:00".
TEST(FormatDuration, Table) {
  struct Case {
    std::optional<microseconds> duration;
    const char* text;
  } cases[] = {
      {std::nullopt, "00:00"},
      {microseconds(0), "00:00"},
      {milliseconds(999), "00:00"},  // cut toward zero
      {seconds(5), "00:05"},
      {minutes(1) + seconds(1), "01:01"},
      {minutes(59) + seconds(59) + milliseconds(999), "59:59"},
      {hours(1), "1:00:00"},
      {hours(10) + minutes(2) + seconds(3), "10:02:03"},
      {hours(123) + seconds(7), "123:00:07"},
      {seconds(-5), "00:00"},
  };
  for (const auto& c : cases) {
    // Several rows share the text "00:00", so the raw microsecond count is printed to tell which
    // one failed.
    EXPECT_EQ(formatDuration(c.duration), c.text)
        << (c.duration ? std::to_string(c.duration->count()) : "none");
  }
}

TEST(CallStateLabel, EveryState) {
  platform::ManualClock clock;
  SipCall call;
  call.id = "c1";
  call.remoteUri = "sip:100@pbx";
  // 65 seconds before the clock's current time, which the connected and held rows expect as
  // "01:05".
  call.connectedAt = platform::now() - seconds(65);

  struct Case {
    CallState state;
    std::optional<std::string> endReason;
    std::string label;
  } cases[] = {
      {CallState::incoming, std::nullopt, "Sonando"},
      {CallState::calling, std::nullopt, "Llamando\u2026"},
      {CallState::remoteRinging, std::nullopt, "Sonando del otro lado\u2026"},
      {CallState::connected, std::nullopt, "01:05"},
      {CallState::held, std::nullopt, "En espera \u00b7 01:05"},
      {CallState::ended, std::string("Colgada"), "Colgada"},
      {CallState::failed, std::string("486 Busy Here"), "486 Busy Here"},
      {CallState::ended, std::nullopt, "Finalizada"},
  };
  for (const auto& c : cases) {
    // One call object serves the whole table, so state and reason are both rewritten per row.
    // Without that, the last row would still carry "486 Busy Here" and never reach the fallback
    // word "Finalizada".
    call.state = c.state;
    call.endReason = c.endReason;
    EXPECT_EQ(callStateLabel(call), c.label) << nameOf(c.state);
  }
  // A held call with no connection time still gets a label, with the duration at zero.
  call.connectedAt.reset();
  call.state = CallState::held;
  EXPECT_EQ(callStateLabel(call), "En espera \u00b7 00:00");
}

namespace {
struct ContactStub {
  std::string name;
  std::string number;
};
struct AccountModelStub {
  SipAccount account;
};
}  // namespace

TEST(CallerTitle, FirstContactWhoseNumberIsTheUserOrTheWholeUri) {
  SipCall call;
  call.remoteUri = "sip:100@pbx";
  const std::vector<ContactStub> contacts = {
      {"Otra", "200"}, {"Recepción", "100"}, {"Duplicado", "100"}};
  // Two contacts have number 100; the earlier one in the list wins over "Duplicado".
  EXPECT_EQ(callerTitle(call, contacts), "Recepción");
  EXPECT_EQ(callerTitle(call, std::vector<ContactStub>{{"Por URI", "sip:100@pbx"}}), "Por URI");
  // Numbers are compared whole: "1000" begins with "100" but is no match, so the title falls back
  // to the user part of the URI.
  EXPECT_EQ(callerTitle(call, std::vector<ContactStub>{{"Otro", "1000"}}), "100");
}

TEST(LineTitle, TheAccountsTitleElseTheId) {
  SipAccount labelled;
  labelled.id = "acc-1";
  labelled.label = "  Recepción  ";
  labelled.username = "100";
  labelled.domain = "pbx";
  SipAccount plain;
  plain.id = "acc-2";
  plain.username = "200";
  plain.domain = "pbx";
  const std::vector<SipAccount> accounts = {labelled, plain};
  // The label is trimmed before it is shown.
  EXPECT_EQ(lineTitle("acc-1", accounts), "Recepción");
  // With no label the title is built from user and domain.
  EXPECT_EQ(lineTitle("acc-2", accounts), "200@pbx");
  EXPECT_EQ(lineTitle("acc-9", accounts), "acc-9");
  // Same lookup through a record that wraps the account in a member, where the list above held the
  // accounts themselves.
  const std::vector<AccountModelStub> models = {{plain}};
  EXPECT_EQ(lineTitle("acc-2", models), "200@pbx");
}

// The lists the screens hold: the accounts' stored records and the contacts.
TEST(CallTexts, ReadTheAccountRecordsAndContactsOfTheirProviders) {
  SipAccount account;
  account.id = "acc-1";
  account.label = "Recepción";
  account.username = "100";
  account.domain = "pbx";
  const std::vector<SipAccountModel> records = {SipAccountModel(account, true, std::nullopt)};
  EXPECT_EQ(lineTitle("acc-1", records), "Recepción");
  EXPECT_EQ(lineTitle("acc-2", records), "acc-2");

  SipCall call;
  call.remoteUri = "sip:100@pbx";
  const std::vector<Contact> contacts = {Contact("ct-1", "Mesa de entradas", "100")};
  EXPECT_EQ(callerTitle(call, contacts), "Mesa de entradas");
}
