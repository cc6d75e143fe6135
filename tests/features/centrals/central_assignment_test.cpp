/*
 * Checks how assignCentrals matches accounts to centrals by their connection: it reuses a listed
 * central where one fits and makes a new one, with an id from the function passed in, where none
 * does. The helpers build accounts and centrals in one line, and newId makes the ids predictable,
 * so the table can compare results as plain pairs and domains. The second test follows one account
 * with unusual settings into the central made for it.
 */
#include "src/features/centrals/domain/central_assignment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrin;

namespace {

SipAccountModel model(std::string id, std::string domain, int port, SipTransport transport,
                      std::optional<std::string> centralId = std::nullopt,
                      bool autoRegister = true) {
  SipAccount a;
  a.id = std::move(id);
  a.username = "100";
  a.domain = std::move(domain);
  a.port = port;
  a.transport = transport;
  return SipAccountModel(a, autoRegister, std::move(centralId));
}

Central central(std::string id, std::string domain, int port = 5060,
                SipTransport transport = SipTransport::udp) {
  Central c;
  c.id = std::move(id);
  c.domain = std::move(domain);
  c.port = port;
  c.transport = transport;
  return c;
}

// The number passed in becomes the suffix, so an id tells which new central it belongs to: the
// first gets pbx-77-0, the second pbx-77-1.
std::string newId(int n) {
  return "pbx-77-" + std::to_string(n);
}

}  // namespace

TEST(AssignCentrals, Table) {
  struct Case {
    const char* name;
    std::vector<SipAccountModel> accounts;
    std::vector<Central> centrals;
    // account id -> central id, for the re-assigned accounts in order
    std::vector<std::pair<std::string, std::string>> assigned;
    // Domains of the centrals made, in the order they were made. The spelling is that of the first
    // account that needed one, hence "PBX.example" in the first case.
    std::vector<std::string> newDomains;
  };
  // In the deleted-central case a1 names pbx-1, which is listed, so it is left out of the result
  // although its own domain is "other". a2 names pbx-gone, which is not listed, and its port 5080
  // differs from the 5060 of pbx-1, so it gets pbx-77-0.
  const std::vector<Case> cases = {
      {"case and blanks share one central",
       {model("a1", "PBX.example", 5060, SipTransport::udp),
        model("a2", "pbx.example ", 5060, SipTransport::udp)},
       {},
       {{"a1", "pbx-77-0"}, {"a2", "pbx-77-0"}},
       {"PBX.example"}},
      {"tcp and udp on one host are two",
       {model("a1", "pbx", 5060, SipTransport::tcp)},
       {central("pbx-1", "pbx")},
       {{"a1", "pbx-77-0"}},
       {"pbx"}},
      {"an existing central with the same connection is reused",
       {model("a1", " Pbx", 5060, SipTransport::udp)},
       {central("pbx-1", "pbx")},
       {{"a1", "pbx-1"}},
       {}},
      {"a deleted central is re-assigned, a known one is left alone",
       {model("a1", "other", 5060, SipTransport::udp, "pbx-1"),
        model("a2", "pbx", 5080, SipTransport::udp, "pbx-gone")},
       {central("pbx-1", "pbx")},
       {{"a2", "pbx-77-0"}},
       {"pbx"}},
      {"each new connection gets the next id",
       {model("a1", "x", 5060, SipTransport::udp), model("a2", "y", 5060, SipTransport::udp),
        model("a3", "x", 5060, SipTransport::udp)},
       {},
       {{"a1", "pbx-77-0"}, {"a2", "pbx-77-1"}, {"a3", "pbx-77-0"}},
       {"x", "y"}},
  };
  for (const auto& c : cases) {
    const CentralAssignment result = assignCentrals(c.accounts, c.centrals, newId);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& m : result.accounts) got.emplace_back(m.id(), m.centralId().value_or("none"));
    EXPECT_EQ(got, c.assigned) << c.name;
    std::vector<std::string> domains;
    for (const auto& n : result.newCentrals) domains.push_back(n.domain);
    EXPECT_EQ(domains, c.newDomains) << c.name;
  }
}

TEST(AssignCentrals, KeepsTheRecordAndCopiesTheConnection) {
  SipAccountModel source = model("a1", "pbx", 5070, SipTransport::wss, std::nullopt, false);
  SipAccount withUrl = source.account();
  withUrl.wsUrl = "wss://pbx/ws";
  // withUrl is a copy, so the record is wrapped again to take the URL; the creation time is passed
  // on for the comparison at the end.
  source = SipAccountModel(withUrl, false, std::nullopt, source.createdAt());
  const CentralAssignment result = assignCentrals({source}, {}, newId);
  ASSERT_EQ(result.newCentrals.size(), 1u);
  const Central& made = result.newCentrals[0];
  EXPECT_EQ(made.id, "pbx-77-0");
  EXPECT_EQ(made.name, std::nullopt);
  EXPECT_EQ(made.port, 5070);
  EXPECT_EQ(made.transport, SipTransport::wss);
  EXPECT_EQ(made.wsUrl, "wss://pbx/ws");
  ASSERT_EQ(result.accounts.size(), 1u);
  EXPECT_FALSE(result.accounts[0].autoRegister());
  EXPECT_EQ(result.accounts[0].createdAt(), source.createdAt());
}
