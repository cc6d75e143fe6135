#pragma once
// The lines tests build: an account "u-<id>" at "pbx" over UDP on 5060 unless a
// field says otherwise, and its stored record (not registered automatically,
// no central unless given).
//
//   line("a")                                   u-a@pbx
//   line("a", {.domain = "pbx-2", .port = 5070})
//   lineModel("b", {.label = "Recepción"}, {.centralId = "pbx-1"})
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/features/account/domain/sip_account_model.h"
#include "tavrin_sip/src/sip_account.h"

namespace testing_support {

struct LineFields {
  std::optional<std::string> user{};  // "u-" + id when none
  std::string domain = "pbx";
  int port = 5060;
  tavrin::SipTransport transport = tavrin::SipTransport::udp;
  std::optional<std::string> label{};
  std::vector<std::string> tags{};
};

struct RecordFields {
  bool autoRegister = false;
  std::optional<std::string> centralId{};
};

inline tavrin::SipAccount line(std::string id, LineFields fields = {}) {
  tavrin::SipAccount account;
  account.username = fields.user ? *fields.user : "u-" + id;
  account.id = std::move(id);
  account.domain = std::move(fields.domain);
  account.port = fields.port;
  account.transport = fields.transport;
  account.label = std::move(fields.label);
  account.tags = std::move(fields.tags);
  return account;
}

inline tavrin::SipAccountModel lineModel(std::string id, LineFields fields = {},
                                         RecordFields record = {}) {
  return tavrin::SipAccountModel(line(std::move(id), std::move(fields)), record.autoRegister,
                                 std::move(record.centralId));
}

}  // namespace testing_support
