#pragma once
// Real protocol peers for tests (sipp, kamailio): started as child processes on
// 127.0.0.1 with ports chosen free, their output kept in a private directory,
// and always stopped when the object goes away.
//
// Driving sipp so that a scenario passes every time:
// - A scenario runs its messages strictly in order: every <recv> waits for
//   exactly the message that comes next on the wire. Mark a message optional
//   only when the peer may really leave it out (a 100 or 180), never because
//   it might come late: a late optional message arrives while sipp waits for
//   the next one and fails the call as unexpected.
// - The test kamailio (tests/peers/kamailio.cfg) has one UDP worker, so it
//   relays messages in the order they reached it; with more workers a 180 and
//   an immediate 200, or a NOTIFY's answer and the BYE behind it, overtake each
//   other.
// - The engine's snapshot of a call can come before sipp has read the message
//   that caused it. Before asserting on what sipp received, or before making
//   the engine send the next request of a dialog (hold, transfer, hang-up),
//   wait for the message in sipp's -trace_msg log (call_test::acknowledged
//   waits for the ACK of the last answer).
// - Wait on what the engine publishes or on sipp's message log (runUntil),
//   never on a sleep; a sipp peer runs one call (-m 1) and finished() reads
//   its exit status and error log.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A port that was free on 127.0.0.1 a moment ago (UDP and TCP both).
int freePort();

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes text to the file at path, making its folders first.
void writeFile(const std::string& path, const std::string& text);

// Polls pred until it holds or timeoutMs pass, sleeping pollMs between looks:
// for what another process does, where no main loop of ours needs to turn.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs, int pollMs = 100);

class PeerProcess {
 public:
  // env: the child's whole environment ("NAME=value"); none means ours.
  PeerProcess(std::vector<std::string> argv, std::string workDir, std::string logName,
              std::optional<std::vector<std::string>> env = std::nullopt);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool running();
  // Waits for the process to end on its own; the exit status, or -1 on time-out.
  int waitExit(int timeoutMs);
  // SIGTERM, then SIGKILL when it has not ended after graceMs.
  void stop(int graceMs = 2000);
  pid_t pid() const { return pid_; }
  std::string output() const;  // what it printed so far

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string logPath_;
};

// sipp on 127.0.0.1 with the scenario file from tests/peers.
struct SippOptions {
  std::string scenario;                       // file name in tests/peers
  int localPort = 0;                          // 0: a free port
  std::string remote{};                       // "127.0.0.1:port" for a client; empty for a server
  std::map<std::string, std::string> keys{};  // -key name value
  std::vector<std::string> extra{};           // further arguments
  std::string transport = "u1";               // -t
};

class Sipp {
 public:
  explicit Sipp(SippOptions options);
  int port() const { return port_; }
  PeerProcess& process() { return *process_; }
  const std::string& workDir() const { return dir_.path(); }

 private:
  TempDir dir_;
  int port_;
  std::unique_ptr<PeerProcess> process_;
};

// kamailio as registrar and proxy on 127.0.0.1 (UDP and TCP on one port); every
// user registers with the same password. Defines ("NAME" or "NAME=value", each
// given with -A) switch on what tests/peers/kamailio.cfg keeps behind them.
class Kamailio {
 public:
  explicit Kamailio(std::string password = "secreto", std::vector<std::string> defines = {});
  int port() const { return port_; }
  PeerProcess& process() { return *process_; }
  // Waits until it answers on its port.
  bool waitReady(int timeoutMs = 10000);
  // Runs one RPC command on its private control socket through kamcmd
  // ("ul.dump" lists the registered bindings) and returns what it printed.
  std::string rpc(const std::string& command);
  // The same with arguments, each as kamcmd takes it ("s:300" a string).
  std::string rpc(const std::vector<std::string>& commandAndArguments);

 private:
  TempDir dir_;
  int port_;
  std::unique_ptr<PeerProcess> process_;
};

}  // namespace testing_support
