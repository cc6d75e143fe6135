#pragma once
// The debug lines written while it lives (platform::setDebugSink), in order.
#include <string>
#include <vector>

#include "platform/core/debug.h"

namespace testing_support {

class DebugLines {
 public:
  DebugLines()
      : previous_(
            platform::setDebugSink([this](const std::string& line) { lines.push_back(line); })) {}
  ~DebugLines() { platform::setDebugSink(previous_); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;
  // The lines that hold text.
  std::vector<std::string> containing(const std::string& text) const {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      if (l.find(text) != std::string::npos) out.push_back(l);
    }
    return out;
  }
  std::vector<std::string> lines;

 private:
  platform::TextSink previous_;
};

}  // namespace testing_support
