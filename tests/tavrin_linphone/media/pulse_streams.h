#pragma once
// Where this process's streams sit on the test's PulseAudio, read back from
// the server with pactl as the desktop's own mixer shows it, and the shell
// commands that set that server up.
//
//   ASSERT_TRUE(media_test::shellQuietly("pactl set-default-sink salida_b"));
//   EXPECT_TRUE(media_test::ourPlaybackOn("salida_b")) << "the ring";
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/run_loop.h"

namespace media_test {

// What a shell command printed on its standard output.
inline std::string shellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

// Whether a shell command, its output thrown away, succeeded.
inline bool shellQuietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// index -> name of the server's "sinks" or "sources".
inline std::map<std::string, std::string> pulseDeviceNames(const std::string& kind) {
  std::map<std::string, std::string> names;
  std::istringstream lines(shellOutput("pactl list short " + kind));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string index, name;
    if (fields >> index >> name) names[index] = name;
  }
  return names;
}

// The names of the devices this process's streams play to ("sink-inputs")
// or record from ("source-outputs"); a device the server no longer lists is
// "#<index>".
inline std::set<std::string> ourStreamDevices(const std::string& streams) {
  const bool playback = streams == "sink-inputs";
  const std::map<std::string, std::string> names = pulseDeviceNames(playback ? "sinks" : "sources");
  const std::string text = shellOutput("pactl list " + streams);
  const std::string ourPid = "application.process.id = \"" + std::to_string(::getpid()) + "\"";
  std::set<std::string> found;
  // One block per stream, each beginning with its head.
  const std::regex head(playback ? "Sink Input #" : "Source Output #");
  const std::regex device(playback ? "\\n\\s*Sink:\\s*(\\d+)" : "\\n\\s*Source:\\s*(\\d+)");
  std::sregex_token_iterator block(text.begin(), text.end(), head, -1), end;
  for (; block != end; ++block) {
    const std::string b = *block;
    std::smatch on;
    if (b.find(ourPid) == std::string::npos || !std::regex_search(b, on, device)) continue;
    const auto it = names.find(on[1].str());
    found.insert(it == names.end() ? "#" + on[1].str() : it->second);
  }
  return found;
}

// Whether this process's streams of that kind come to sit on the expected
// device alone within 10 s (a stream of the step before, such as the ring at
// an answer, may take a moment to go); else where they sat.
inline ::testing::AssertionResult ourStreamsSettleOn(const std::string& streams,
                                                     const std::string& expected) {
  std::set<std::string> found;
  const bool settled = testing_support::runUntil(
      [&] {
        testing_support::runFor(100);  // pactl is a process of its own: not at every turn
        found = ourStreamDevices(streams);
        return found == std::set<std::string>{expected};
      },
      10000);
  if (settled) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << streams << " on " << ::testing::PrintToString(found) << ", not on " << expected;
}
inline ::testing::AssertionResult ourPlaybackOn(const std::string& sink) {
  return ourStreamsSettleOn("sink-inputs", sink);
}
inline ::testing::AssertionResult ourCaptureOn(const std::string& source) {
  return ourStreamsSettleOn("source-outputs", source);
}

}  // namespace media_test
