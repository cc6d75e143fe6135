#pragma once
// How many bindings of the test kamailio's location table carry a line's
// Contact parameter: what the registrar holds for that line.
#include <cstddef>
#include <string>

#include "tavrin_linphone/src/linphone_sip_engine.h"
#include "tests/support/peer_process.h"

namespace engine_test {

inline int bindingsOf(testing_support::Kamailio& kamailio, const std::string& accountId) {
  const std::string dump = kamailio.rpc("ul.dump");
  const std::string needle = ";zline=" + tavrin::LinphoneSipEngine::lineParamValue(accountId);
  int count = 0;
  for (std::size_t at = dump.find(needle); at != std::string::npos;
       at = dump.find(needle, at + 1)) {
    const char next = at + needle.size() < dump.size() ? dump[at + needle.size()] : ';';
    if (next == ';' || next == '>' || next == '\n') ++count;
  }
  return count;
}

}  // namespace engine_test
