// The order in which a call finds its line, from what the library tells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tavrin_linphone/src/call_line.h"

using tavrin::CallLineFacts;
using tavrin::chooseCallLine;
using tavrin::SipAccount;

namespace {

// Sets only the three fields these tests match on; the rest keep what SipAccount gives them by
// default.
SipAccount account(std::string id, std::string user, std::string domain) {
  SipAccount a;
  a.id = std::move(id);
  a.username = std::move(user);
  a.domain = std::move(domain);
  return a;
}

// The pointers lead into the caller's vector, so it must outlive them and must not grow or be
// reassigned meanwhile; the tests pass const locals. Order is kept, which matters because the last
// fallback is the first entry.
std::vector<const SipAccount*> table(const std::vector<SipAccount>& accounts) {
  std::vector<const SipAccount*> out;
  for (const SipAccount& a : accounts) out.push_back(&a);
  return out;
}

CallLineFacts incoming() {
  return CallLineFacts{.incoming = true};
}

}  // namespace

TEST(CallLine, OutgoingCallsTakeTheLibrarysMatchElseTheFirstLine) {
  const std::vector<SipAccount> lines = {account("a", "100", "pbx"), account("b", "200", "pbx")};
  // What the INVITE's headers say does not count for an outgoing call.
  CallLineFacts facts{
      .incoming = false, .lineParam = "a", .calledUser = "100", .calledDomain = "pbx"};
  facts.libraryMatch = "b";
  // b wins although lineParam, user and domain all point to a.
  EXPECT_EQ(chooseCallLine(facts, table(lines)), "b");
  facts.libraryMatch.reset();
  EXPECT_EQ(chooseCallLine(facts, table(lines)), "a");
  // With no lines at all the answer is an empty id.
  EXPECT_EQ(chooseCallLine(facts, {}), "");
}

TEST(CallLine, IncomingCallsFollowTheOrderOfFallBacks) {
  // Two lines share user 100 on two centrals; two more share user 300 on one.
  const std::vector<SipAccount> lines = {
      account("uno", "100", "pbx-a"), account("dos", "100", "pbx-b"),
      account("línea 3/x", "300", "pbx-a"), account("cuatro", "300", "pbx-a"),
      account("cinco", "500", "pbx-c")};
  // uno stands first in the table, so a row expecting another id proves that a rule before the
  // last fallback found it. In l_nea_3_x the í, the space and the slash of the id each became one
  // underscore, though í is two bytes in UTF-8. User 300 on pbx-a fits two lines, and libraryMatch
  // picks cuatro; without it the user alone still fits two, so the result is uno, a line that does
  // not even have user 300.
  struct Case {
    const char* name;
    CallLineFacts facts;
    std::string expected;
  } cases[] = {
      {"the line parameter wins over everything",
       {.incoming = true,
        .libraryMatch = "uno",
        .lineParam = "dos",
        .calledUser = "100",
        .calledDomain = "pbx-a"},
       "dos"},
      {"the parameter is compared with the sanitized id",
       {.incoming = true, .lineParam = "l_nea_3_x"},
       "línea 3/x"},
      {"a parameter naming no line is passed over",
       {.incoming = true, .lineParam = "otra", .calledUser = "100", .calledDomain = "pbx-b"},
       "dos"},
      {"called user and called domain",
       {.incoming = true, .libraryMatch = "uno", .calledUser = "100", .calledDomain = "pbx-b"},
       "dos"},
      {"called user and the caller's domain when the To domain matches none",
       {.incoming = true,
        .libraryMatch = "uno",
        .calledUser = "100",
        .calledDomain = "10.0.0.9",
        .callerDomain = "pbx-b"},
       "dos"},
      {"two lines with the user on the domain: the library's match",
       {.incoming = true, .libraryMatch = "cuatro", .calledUser = "300", .calledDomain = "pbx-a"},
       "cuatro"},
      {"no match of the library: the only line with the user",
       {.incoming = true, .calledUser = "500", .calledDomain = "10.0.0.9"},
       "cinco"},
      {"the user alone is ambiguous: the first line",
       {.incoming = true, .calledUser = "300", .calledDomain = "pbx-a"},
       "uno"},
      {"comparisons are case-sensitive",
       {.incoming = true, .lineParam = "DOS", .calledUser = "100", .calledDomain = "PBX-B"},
       "uno"},
      {"nothing known: the first line", incoming(), "uno"},
  };
  for (const Case& c : cases) {
    // Names the failing row, since EXPECT_EQ lets the loop go on to the next ones.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chooseCallLine(c.facts, table(lines)), c.expected);
  }
  EXPECT_EQ(chooseCallLine(incoming(), {}), "");
}

TEST(CallLine, ACallerDomainOnlyCountsWhenTheCalledDomainFindsNoSingleLine) {
  const std::vector<SipAccount> lines = {account("uno", "100", "pbx-a"),
                                         account("dos", "100", "pbx-b")};
  // Each domain fits one line with user 100: pbx-a gives uno, pbx-b gives dos. The called domain
  // already settles on a single line, so the caller's must not change the result.
  CallLineFacts facts{
      .incoming = true, .calledUser = "100", .calledDomain = "pbx-a", .callerDomain = "pbx-b"};
  EXPECT_EQ(chooseCallLine(facts, table(lines)), "uno");
}
