#pragma once
// The diagnostic log: its messages under one tag since a watch was made, or
// all of it as one text.
#include <cstddef>
#include <string>
#include <vector>

#include "src/features/diagnostics/data/diagnostic_log.h"

namespace testing_support {

// Every diagnostic entry of this run as one text, a line each.
inline std::string diagnosticText() {
  std::string all;
  for (const auto& e : tavrin::DiagnosticLog::instance().entries()) all += e.toString() + "\n";
  return all;
}

class LogWatch {
 public:
  LogWatch() : start_(tavrin::DiagnosticLog::instance().size()) {}
  std::vector<std::string> lines(const std::string& tag) const {
    std::vector<std::string> out;
    const auto entries = tavrin::DiagnosticLog::instance().entries();
    for (std::size_t i = start_; i < entries.size(); ++i) {
      if (entries[i].tag == tag) out.push_back(entries[i].message);
    }
    return out;
  }

 private:
  std::size_t start_;
};

}  // namespace testing_support
