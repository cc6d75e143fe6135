#pragma once
// The far end's audio of a test call: a UDP socket on 127.0.0.1 that keeps
// the G.711 µ-law (PCMU) audio sent to it and can speak a tone back, paced in
// real time, from the main loop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/async/clock.h"
#include "tests/support/peer_process.h"

namespace media_test {

class RtpPeer {
 public:
  static constexpr int kPcmu = 0;
  static constexpr int kSampleRate = 8000;
  static constexpr int kFrameSamples = 160;  // 20 ms

  RtpPeer() : port_(testing_support::freePort()) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = loopback(port_);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      ADD_FAILURE() << "cannot bind the RTP peer";
    }
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    // Read often, so that the socket's buffer never drops a packet.
    listening_ = platform::Timer::periodic(20, [this] { drain(); });
  }
  ~RtpPeer() { ::close(fd_); }
  RtpPeer(const RtpPeer&) = delete;
  RtpPeer& operator=(const RtpPeer&) = delete;

  int port() const { return port_; }

  // Reads what has arrived since the last call and keeps the µ-law audio.
  void drain() {
    std::uint8_t buffer[2048];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0) return;
      if (n < 12 || (buffer[1] & 0x7f) != kPcmu) continue;
      const std::size_t header = 12 + 4 * static_cast<std::size_t>(buffer[0] & 0x0f);
      if (static_cast<std::size_t>(n) <= header) continue;
      heard_.insert(heard_.end(), buffer + header, buffer + n);
    }
  }

  // The µ-law audio heard so far as a raw file sox reads with "-t ul".
  std::string writeHeard(const std::string& path) const {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(heard_.data()),
               static_cast<std::streamsize>(heard_.size()));
    return path;
  }
  double heardSeconds() const { return double(heard_.size()) / kSampleRate; }

  // Starts speaking a sine tone to 127.0.0.1:toPort, one 20 ms packet at a
  // time as real time passes, until stopSpeaking or the peer goes.
  void speak(int toPort, double hertz, double amplitude) {
    to_ = loopback(toPort);
    hertz_ = hertz;
    amplitude_ = amplitude;
    started_ = platform::now();
    sentFrames_ = 0;
    timer_ = platform::Timer::periodic(10, [this] { sendDue(); });
  }
  void stopSpeaking() { timer_.cancel(); }
  int sentFrames() const { return sentFrames_; }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return at;
  }

  // G.711 µ-law of one 16-bit sample.
  static std::uint8_t ulaw(int sample) {
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    const int sign = sample < 0 ? 0x80 : 0;
    int magnitude = std::min(sample < 0 ? -sample : sample, kClip) + kBias;
    int exponent = 7;
    for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0f;
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
  }

  void sendDue() {
    const auto elapsed = platform::now() - started_;
    const long due = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 20;
    while (sentFrames_ <= due) sendFrame();
  }

  void sendFrame() {
    std::uint8_t packet[12 + kFrameSamples];
    const std::uint16_t sequence = static_cast<std::uint16_t>(sentFrames_);
    const std::uint32_t timestamp = static_cast<std::uint32_t>(sentFrames_) * kFrameSamples;
    const std::uint32_t ssrc = 0x7a5b1c2d;
    packet[0] = 0x80;
    packet[1] = static_cast<std::uint8_t>(kPcmu | (sentFrames_ == 0 ? 0x80 : 0));
    packet[2] = static_cast<std::uint8_t>(sequence >> 8);
    packet[3] = static_cast<std::uint8_t>(sequence);
    for (int i = 0; i < 4; ++i) {
      packet[4 + i] = static_cast<std::uint8_t>(timestamp >> (24 - 8 * i));
      packet[8 + i] = static_cast<std::uint8_t>(ssrc >> (24 - 8 * i));
    }
    for (int i = 0; i < kFrameSamples; ++i) {
      const double t = double(timestamp + static_cast<std::uint32_t>(i)) / kSampleRate;
      packet[12 + i] = ulaw(static_cast<int>(amplitude_ * 32767 * std::sin(2 * M_PI * hertz_ * t)));
    }
    ::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    ++sentFrames_;
  }

  int port_;
  int fd_ = -1;
  std::vector<std::uint8_t> heard_;

  sockaddr_in to_{};
  double hertz_ = 0;
  double amplitude_ = 0;
  platform::TimePoint started_{};
  int sentFrames_ = 0;
  platform::Timer timer_;
  platform::Timer listening_;
};

}  // namespace media_test
