#pragma once
// What the operator's output plays: the default sink of the test's PulseAudio
// (a null sink), recorded from its monitor for a set time, with a marker tone
// played into the sink all along. PulseAudio hands a monitor's audio over only
// while something plays into the sink, and a recorder takes a moment to
// start: the marker shows that the recording covers the time, and the other
// sounds are told apart from it by their pitch.
//
// The recorder and the player end themselves when the time is up (timeout(1)),
// so the recording is written out whole before it is read.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/peer_process.h"

namespace media_test {

class SinkMonitor {
 public:
  static constexpr int kSampleRate = 8000;
  static constexpr int kMarkerHz = 300;

  // Records for ms from now into dir/name (raw 16-bit mono); the marker and
  // the logs lie beside it.
  SinkMonitor(const std::string& dir, const std::string& name, int ms)
      : path_(dir + "/" + name),
        ms_(ms),
        marker_(makeMarker(dir + "/" + name + "-marca.wav", ms)),
        recorder_(std::vector<std::string>{"sh", "-c",
                                           "exec timeout " + seconds(ms) +
                                               " parec -d @DEFAULT_MONITOR@ --format=s16le "
                                               "--rate=8000 --channels=1 --latency-msec=20 > '" +
                                               path_ + "'"},
                  dir, name + ".log"),
        player_(std::vector<std::string>{"timeout", seconds(ms + 500), "paplay", marker_}, dir,
                name + "-marca.log") {}

  // Waits for the recording to end (run the main loop for its time first).
  void finish() {
    recorder_.waitExit(ms_ + 5000);
    player_.waitExit(ms_ + 5000);
  }
  // The recording as sox reads it (format options and file).
  std::string soxInput() const {
    return "-t s16 -r " + std::to_string(kSampleRate) + " -c 1 '" + path_ + "'";
  }
  // The RMS amplitude (0..1 of full scale) of the recording within 50 Hz of hertz.
  double rmsAround(int hertz) const {
    // sox writes its figures in the C locale's form, whatever the desktop's.
    const std::string command = "LC_ALL=C sox " + soxInput() + " -n sinc " +
                                std::to_string(hertz - 50) + "-" + std::to_string(hertz + 50) +
                                " stat 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
      pclose(pipe);
    }
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(R"(RMS\s+amplitude:\s*([0-9.]+))"))) return 0;
    const std::string figure = m[1].str();
    double value = 0;
    std::from_chars(figure.data(), figure.data() + figure.size(), value);  // any locale
    return value;
  }
  // The marker's level: the recording covered the time when it is well above 0.
  double markerRms() const { return rmsAround(kMarkerHz); }

 private:
  // "4.500": with a "." under any locale (timeout and sox read no comma).
  static std::string seconds(int ms) {
    const std::string thousandths = std::to_string(ms % 1000);
    return std::to_string(ms / 1000) + "." + std::string(3 - thousandths.size(), '0') + thousandths;
  }
  static std::string makeMarker(const std::string& path, int ms) {
    const std::string command = "sox -n -r 8000 -c 1 -b 16 '" + path + "' synth " +
                                seconds(ms + 1000) + " sine " + std::to_string(kMarkerHz) +
                                " vol 0.3 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    return path;
  }

  std::string path_;
  int ms_;
  std::string marker_;
  testing_support::PeerProcess recorder_;
  testing_support::PeerProcess player_;
};

}  // namespace media_test
