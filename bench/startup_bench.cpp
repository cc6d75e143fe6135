// The program beside the library's own command-line client, linphonec (Debian's
// linphone-cli, on the same liblinphone), with the same lines at one local
// kamailio, measured in the same run:
//
//   cmake --build build -j3
//   xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session
//       build/bin/startup_bench [starts [idle-s]]      (one command line)
//
// About eight minutes with the defaults. Run it on a quiet machine: other
// builds on the same cores move every figure (the ratios less so).
//
// For 1, 10 and 50 stored lines (seeded as an earlier run of the program leaves
// them: a central "pbx-1" at the kamailio and lines "acc-<user>" with their
// passwords in the owner-only file), each program is started `starts` times
// (default 3; the median counts) and gives:
// - all registered: from the moment it is spawned to the first look at
//   kamailio's location table (kamcmd ul.dump, polled) that holds a binding
//   for every user;
// - first frame (the program only): from spawn to the first damage X reports
//   on its main window, which the program maps once its root has its first
//   frame (platform::View's first-frame signal); the map itself is printed too;
// - on the last start, RSS (VmRSS) after 30 s (idle-s) idle with the whole window
//   shown, and the CPU (user + system, every thread) over those 30 s.
// Then one line in auto-answer mode (the program's line mode; linphonec -a)
// takes 20 sequential sipp calls through the kamailio: INVITE to 200 OK as
// sipp measures it (bench/auto_answer_uac.xml), median and 90th percentile.
// TAVRIN_BENCH_KEEP=<folder> keeps each start's output and logs there, and
// both programs' memory maps at the end of the idle time (smaps);
// TAVRIN_BENCH_WRAP="strace -f -tt -o <file>" runs the program under a tool
// (its window is then not found: no first frame); TAVRIN_BENCH_ONLY=answer
// measures the auto-answer calls alone, TAVRIN_BENCH_ONLY=<N> one row alone.
// Between starts both programs un-register (the next waits for that). Audio goes
// to a private PulseAudio server with null devices, for both programs.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/features/lines/data/line_modes_repository.h"
#include "tests/support/test_paths.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/media/private_pulse.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/storage/velkira_storage.h"

// Xlib's macros (Success, None, Status) clash with the program's headers: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

extern char** environ;

using testing_support::Kamailio;
using testing_support::StorageTestEnv;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPassword = "secreto";
int idleSeconds = 30;  // the second argument, to look at start-up alone
constexpr int kAutoAnswerCalls = 20;
const double kNone = std::nan("");

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// This process's environment with some variables replaced.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& replaced) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!replaced.count(name)) out.push_back(entry);
  }
  for (const auto& [name, value] : replaced) out.push_back(name + "=" + value);
  return out;
}

// A measured program: spawned with its output in a log file and a pipe on its
// standard input (linphonec reads commands there and ends at its end).
class Launched {
 public:
  Launched(std::vector<std::string> argv, const std::string& workDir, std::string logPath,
           std::vector<std::string> env)
      : logPath_(std::move(logPath)) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    started = Clock::now();
    const int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    stdin_ = fds[1];
    if (rc != 0) throw std::runtime_error("could not start " + argv[0]);
  }
  ~Launched() { stop(); }
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  pid_t pid() const { return pid_; }

  bool running() {
    if (pid_ <= 0) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  void send(const std::string& line) {
    if (stdin_ >= 0) (void)!write(stdin_, line.data(), line.size());
  }

  // Waits for it to end on its own (linphonec after "quit" un-registers first).
  void awaitExit(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running() && Clock::now() < deadline) sleepMs(20);
  }

  // SIGTERM (the program un-registers its lines first), then SIGKILL.
  void stop(int graceMs = 8000) {
    if (stdin_ >= 0) {
      close(stdin_);
      stdin_ = -1;
    }
    if (!running()) return;
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    while (running() && Clock::now() < deadline) sleepMs(20);
    if (running()) {
      kill(pid_, SIGKILL);
      while (running()) sleepMs(20);
    }
  }

  // User plus system time of every thread, in clock ticks.
  long long cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
      if (i == 14) utime = std::stoll(f);
      if (i == 15) stime = std::stoll(f);
    }
    return utime + stime;
  }

  double rssMiB() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return kNone;
  }

  std::string output() const {
    std::ifstream in(logPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  Clock::time_point started;

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string logPath_;
};

// Watches the X display for the windows of one process: when the first is
// mapped and when X first reports drawing on it (the Damage extension).
class FrameWatch {
 public:
  FrameWatch() {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows vanish under us
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("no X display (run under xvfb-run)");
    int errorBase = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &errorBase)) {
      throw std::runtime_error("the X server has no Damage extension");
    }
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XFlush(display_);
    thread_ = std::thread([this] { run(); });
  }
  ~FrameWatch() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }

  void expect(pid_t pid) {
    std::lock_guard lock(mutex_);
    pid_ = pid;
    mapped_.reset();
    drawn_.reset();
  }
  std::optional<Clock::time_point> mapped() {
    std::lock_guard lock(mutex_);
    return mapped_;
  }
  std::optional<Clock::time_point> drawn() {
    std::lock_guard lock(mutex_);
    return drawn_;
  }

 private:
  long pidOf(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, w, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1) {
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return pid;
  }

  void run() {
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    while (!stop_) {
      poll(&fd, 1, 5);
      while (XPending(display_)) {
        XEvent ev;
        XNextEvent(display_, &ev);
        const auto now = Clock::now();
        if (ev.type == CreateNotify) {
          // From its creation on, so that no drawing after its map is missed.
          XDamageCreate(display_, ev.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (ev.type == MapNotify) {
          const long pid = pidOf(ev.xmap.window);
          std::lock_guard lock(mutex_);
          if (pid == pid_ && !mapped_) mapped_ = now;
        } else if (ev.type == damageEvent_ + XDamageNotify) {
          const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&ev);
          const long pid = pidOf(d->drawable);
          std::lock_guard lock(mutex_);
          if (pid == pid_ && mapped_ && !drawn_) drawn_ = now;
        }
      }
    }
  }

  Display* display_ = nullptr;
  int damageEvent_ = 0;
  Atom pidAtom_ = None;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  long pid_ = -1;
  std::optional<Clock::time_point> mapped_;
  std::optional<Clock::time_point> drawn_;
};

// How many of the users kamailio holds at least one binding for.
int registeredUsers(Kamailio& kamailio, const std::vector<std::string>& users) {
  const std::string dump = kamailio.rpc("ul.dump");
  const std::set<std::string> wanted(users.begin(), users.end());
  std::set<std::string> seen;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("AoR: ");
    if (at == std::string::npos) continue;
    std::string aor = line.substr(at + 5);
    while (!aor.empty() && std::isspace(static_cast<unsigned char>(aor.back()))) aor.pop_back();
    if (wanted.count(aor)) seen.insert(aor);
  }
  return static_cast<int>(seen.size());
}

// Both programs un-register their lines when they end; the next start begins
// on an empty location table.
void awaitNoBindings(Kamailio& kamailio, const std::vector<std::string>& users) {
  if (!testing_support::waitUntil([&] { return registeredUsers(kamailio, users) == 0; }, 15000,
                                  50)) {
    throw std::runtime_error("bindings left behind:\n" + kamailio.rpc("ul.dump"));
  }
}

std::vector<std::string> usersUpTo(int n) {
  std::vector<std::string> users;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "u%02d", i);
    users.emplace_back(name);
  }
  return users;
}

// linphonec's configuration: one account per user at the kamailio, the same
// registration period as the program's lines (600 s), UDP only, no video.
// Without its data folder the client never starts its core: it registers nothing.
void writeLinphonerc(const TempDir& home, const std::vector<std::string>& users, int kamailioPort) {
  std::filesystem::create_directories(home.path() + "/data/linphone");
  std::filesystem::create_directories(home.path() + "/.local/share/linphone");
  std::ofstream out(home.file("linphonerc"));
  out << "[sip]\nsip_port=-1\nsip_tcp_port=0\nsip_tls_port=0\ndefault_proxy=0\n\n"
      << "[video]\nenabled=0\ncapture=0\ndisplay=0\n\n";
  for (std::size_t i = 0; i < users.size(); ++i) {
    const std::string& u = users[i];
    out << "[proxy_" << i << "]\nreg_proxy=<sip:127.0.0.1:" << kamailioPort << ">\n"
        << "reg_identity=sip:" << u << "@127.0.0.1\nreg_expires=600\nreg_sendregister=1\n"
        << "publish=0\n\n"
        << "[auth_info_" << i << "]\nusername=" << u << "\nuserid=" << u << "\npasswd=" << kPassword
        << "\nrealm=127.0.0.1\ndomain=127.0.0.1\n\n";
  }
}

struct StartFigures {
  double registered = kNone;
  double mapped = kNone;
  double drawn = kNone;
  double rssMiB = kNone;
  double cpuPercent = kNone;
};

// Waits for every line to register (and the first frame, when watched); on
// the idle start, then measures the 30 s of idleness.
StartFigures measure(Launched& program, Kamailio& kamailio, const std::vector<std::string>& users,
                     FrameWatch* frames, bool idle, const char* name) {
  StartFigures f;
  const auto deadline = program.started + std::chrono::seconds(40);
  while (Clock::now() < deadline) {
    if (!program.running()) {
      throw std::runtime_error(std::string(name) + " ended early:\n" + program.output());
    }
    if (registeredUsers(kamailio, users) == static_cast<int>(users.size())) {
      f.registered = secondsBetween(program.started, Clock::now());
      break;
    }
    sleepMs(5);
  }
  if (std::isnan(f.registered)) {
    throw std::runtime_error(std::string(name) + ": not every line registered within 40 s:\n" +
                             program.output());
  }
  if (frames) {
    testing_support::waitUntil([&] { return frames->drawn().has_value(); }, 20000, 5);
    if (auto m = frames->mapped()) f.mapped = secondsBetween(program.started, *m);
    if (auto d = frames->drawn()) f.drawn = secondsBetween(program.started, *d);
  }
  // A program stopped in the very moment its lines registered, before it read
  // the 200s, would have nothing to un-register.
  sleepMs(1000);
  if (idle) {
    // The splash has handed over to the whole window well before this.
    sleepMs(3000);
    const long long c0 = program.cpuTicks();
    const auto t0 = Clock::now();
    sleepMs(idleSeconds * 1000);
    const long long c1 = program.cpuTicks();
    const double wall = secondsBetween(t0, Clock::now());
    f.cpuPercent = 100.0 * (c1 - c0) / sysconf(_SC_CLK_TCK) / wall;
    f.rssMiB = program.rssMiB();
    if (const char* keep = std::getenv("TAVRIN_BENCH_KEEP")) {
      std::filesystem::create_directories(keep);
      // Read as a stream: a file of /proc has no size to copy by.
      std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/smaps");
      std::ofstream(std::string(keep) + "/" + name + "-" + std::to_string(users.size()) + "-smaps")
          << maps.rdbuf();
    }
  }
  return f;
}

double median(std::vector<double> v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return kNone;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The nearest-rank percentile.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return kNone;
  std::sort(v.begin(), v.end());
  const std::size_t rank = static_cast<std::size_t>(std::ceil(p / 100.0 * v.size()));
  return v[std::max<std::size_t>(rank, 1) - 1];
}

// With TAVRIN_BENCH_KEEP=<folder>, what each start of the program left (its
// output, state and logs) is copied there, to see where the time went.
void keepFiles(const StorageTestEnv& env, const Launched& program, const std::string& name) {
  const char* keep = std::getenv("TAVRIN_BENCH_KEEP");
  if (!keep || !*keep) return;
  const std::filesystem::path to = std::filesystem::path(keep) / name;
  std::filesystem::create_directories(to);
  std::error_code ignored;
  std::filesystem::copy(env.home.root() / "program.log", to / "program.log", ignored);
  // The wall-clock time of the spawn, as the engine's log writes its times.
  const auto wall = std::chrono::system_clock::now() -
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        Clock::now() - program.started);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()) % 1000;
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&seconds));
  std::ofstream(to / "spawned-at.txt") << text << ":" << ms.count() << "\n";
  std::filesystem::copy(env.home.root() / "state", to / "state",
                        std::filesystem::copy_options::recursive, ignored);
}

// TAVRIN_BENCH_WRAP="<command and arguments>" runs the program under it (strace,
// heaptrack, perf record), to look into one start; its figures then count the tool.
std::unique_ptr<Launched> startProgram(const StorageTestEnv& env) {
  std::vector<std::string> argv;
  if (const char* wrap = std::getenv("TAVRIN_BENCH_WRAP")) {
    std::istringstream words(wrap);
    for (std::string w; words >> w;) argv.push_back(w);
  }
  argv.push_back(testing_support::bundleDir() + "/tavrin_connect");
  return std::make_unique<Launched>(std::move(argv), env.home.root().string(),
                                    (env.home.root() / "program.log").string(),
                                    environmentWith({}));
}

std::unique_ptr<Launched> startLinphonec(const TempDir& home, bool autoAnswer) {
  std::vector<std::string> argv{"linphonec", "-c", home.file("linphonerc")};
  if (autoAnswer) argv.push_back("-a");
  return std::make_unique<Launched>(
      std::move(argv), home.path(), home.file("linphonec.log"),
      environmentWith({{"HOME", home.path()},
                       {"XDG_DATA_HOME", home.path() + "/data"},
                       {"XDG_CONFIG_HOME", home.path() + "/config"}}));
}

// 20 sequential calls from sipp to the user through the kamailio: each
// call's INVITE to 200 OK in milliseconds.
std::vector<double> autoAnswerSetups(Kamailio& kamailio, const std::string& user) {
  TempDir dir;
  const std::string target = "sip:" + user + "@127.0.0.1:" + std::to_string(kamailio.port());
  testing_support::PeerProcess sipp({"sipp",
                                     "-sf",
                                     testing_support::sourceDir() + "/bench/auto_answer_uac.xml",
                                     "-i",
                                     "127.0.0.1",
                                     "-p",
                                     std::to_string(testing_support::freePort()),
                                     "-t",
                                     "u1",
                                     "-nostdin",
                                     "-m",
                                     std::to_string(kAutoAnswerCalls),
                                     "-l",
                                     "1",
                                     "-r",
                                     "10",
                                     "-trace_rtt",
                                     "-rtt_freq",
                                     "1",
                                     "-trace_err",
                                     "-key",
                                     "ruri",
                                     target,
                                     "-key",
                                     "to_uri",
                                     "sip:" + user + "@127.0.0.1",
                                     "127.0.0.1:" + std::to_string(kamailio.port())},
                                    dir.path(), "sipp.out");
  const int status = sipp.waitExit(120000);
  std::vector<double> times;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().string().find("_rtt.csv") == std::string::npos) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      // date_ms;response_time_ms;rtd_no
      const auto a = line.find(';');
      if (a == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
      times.push_back(std::stod(line.substr(a + 1)));
    }
  }
  if (status != 0 || times.size() != static_cast<std::size_t>(kAutoAnswerCalls)) {
    throw std::runtime_error("sipp: status " + std::to_string(status) + ", " +
                             std::to_string(times.size()) + " answers:\n" + sipp.output());
  }
  return times;
}

std::string fmt(double v, int decimals) {
  if (std::isnan(v)) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.*f", decimals, v);
  return s;
}

void row(int n, const char* figure, double ours, double theirs, int decimals, const char* target) {
  const double ratio = std::isnan(theirs) || theirs == 0 ? kNone : ours / theirs;
  std::printf("%3d  %-24s %10s %10s %7s   %s\n", n, figure, fmt(ours, decimals).c_str(),
              fmt(theirs, decimals).c_str(), fmt(ratio, 2).c_str(), target);
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  if (argc > 2) idleSeconds = std::max(1, atoi(argv[2]));
  try {
    media_test::PrivatePulse pulse;
    if (!pulse.waitReady()) throw std::runtime_error("PulseAudio did not start:\n" + pulse.log());
    Kamailio kamailio(kPassword);
    if (!kamailio.waitReady())
      throw std::runtime_error("kamailio:\n" + kamailio.process().output());
    FrameWatch frames;

    struct Row {
      int n;
      StartFigures ours, theirs;
    };
    std::vector<Row> rows;
    // TAVRIN_BENCH_ONLY=answer: the auto-answer figures alone; =<N>: that
    // row alone, without them.
    const std::string only = std::getenv("TAVRIN_BENCH_ONLY") ? std::getenv("TAVRIN_BENCH_ONLY") : "";
    std::vector<int> sizes{1, 10, 50};
    if (only == "answer") sizes.clear();
    if (!only.empty() && std::isdigit(static_cast<unsigned char>(only[0])))
      sizes = {std::max(1, atoi(only.c_str()))};
    for (int n : sizes) {
      const auto users = usersUpTo(n);
      StorageTestEnv env;
      testing_support::storeLines(env, kamailio, users, kPassword);
      TempDir linphoneHome;
      writeLinphonerc(linphoneHome, users, kamailio.port());

      std::vector<StartFigures> ours, theirs;
      for (int s = 0; s < starts; ++s) {
        const bool idle = s == starts - 1;
        {
          auto program = startProgram(env);
          frames.expect(program->pid());
          ours.push_back(measure(*program, kamailio, users, &frames, idle, "tavrin_connect"));
          program->stop();
          keepFiles(env, *program, "n" + std::to_string(n) + "-start" + std::to_string(s + 1));
          awaitNoBindings(kamailio, users);
        }
        {
          auto linphonec = startLinphonec(linphoneHome, false);
          theirs.push_back(measure(*linphonec, kamailio, users, nullptr, idle, "linphonec"));
          linphonec->send("quit\n");
          linphonec->awaitExit(8000);
          linphonec->stop();
          awaitNoBindings(kamailio, users);
        }
        std::fprintf(stderr, "N=%d start %d: registered %.3f s (linphonec %.3f s), frame %.3f s\n",
                     n, s + 1, ours.back().registered, theirs.back().registered, ours.back().drawn);
      }
      auto medianOf = [](const std::vector<StartFigures>& v, double StartFigures::*field) {
        std::vector<double> x;
        for (const auto& f : v) x.push_back(f.*field);
        return median(x);
      };
      Row r{n, {}, {}};
      for (auto* side : {&ours, &theirs}) {
        StartFigures& m = side == &ours ? r.ours : r.theirs;
        m.registered = medianOf(*side, &StartFigures::registered);
        m.mapped = medianOf(*side, &StartFigures::mapped);
        m.drawn = medianOf(*side, &StartFigures::drawn);
        m.rssMiB = side->back().rssMiB;
        m.cpuPercent = side->back().cpuPercent;
      }
      rows.push_back(r);
    }

    // One line in auto-answer mode.
    const std::string user = "u01";
    std::vector<double> oursAnswer, theirsAnswer;
    const bool answers = only.empty() || only == "answer";
    if (answers) {
      StorageTestEnv env;
      testing_support::storeLines(env, kamailio, {user}, kPassword);
      VelkiraJson modes = VelkiraJson::object();
      modes["acc-" + user] = tavrin::nameOf(tavrin::LineMode::autoAnswer);
      testing_support::awaitTask(VelkiraStorage::setJson(tavrin::kLineModesKey, modes));
      StorageTestEnv::settle();
      auto program = startProgram(env);
      frames.expect(program->pid());
      measure(*program, kamailio, {user}, &frames, false, "tavrin_connect");
      sleepMs(3000);
      oursAnswer = autoAnswerSetups(kamailio, user);
      program->stop();
      keepFiles(env, *program, "auto-answer");
      awaitNoBindings(kamailio, {user});
    }
    if (answers) {
      TempDir home;
      writeLinphonerc(home, {user}, kamailio.port());
      auto linphonec = startLinphonec(home, true);
      measure(*linphonec, kamailio, {user}, nullptr, false, "linphonec");
      sleepMs(3000);
      theirsAnswer = autoAnswerSetups(kamailio, user);
      linphonec->send("quit\n");
      linphonec->awaitExit(8000);
      linphonec->stop();
      awaitNoBindings(kamailio, {user});
    }

    std::printf(
        "\nStart-up and idle (median of %d starts; RSS and CPU over %d s idle, from the last)\n",
        starts, idleSeconds);
    std::printf("%3s  %-24s %10s %10s %7s   %s\n", "N", "figure", "tavrin", "linphonec", "ratio",
                "target");
    for (const Row& r : rows) {
      row(r.n, "all registered (s)", r.ours.registered, r.theirs.registered, 3, "ratio <= 1.2");
      row(r.n, "window mapped (s)", r.ours.mapped, kNone, 3, "");
      row(r.n, "first frame drawn (s)", r.ours.drawn, kNone, 3, "<= 0.5 s");
      row(r.n, "RSS after idle (MiB)", r.ours.rssMiB, r.theirs.rssMiB, 1,
          r.n == 50 ? "ratio <= 1.5" : "");
      row(r.n, "CPU over idle (%)", r.ours.cpuPercent, r.theirs.cpuPercent, 2, "ratio <= 1");
    }
    if (!answers) return 0;
    std::printf("\nAuto-answer, %d sequential calls, INVITE -> 200 OK (ms)\n", kAutoAnswerCalls);
    std::printf("%-10s %10s %10s %7s   %s\n", "", "tavrin", "linphonec", "ratio", "target");
    const double om = median(oursAnswer), tm = median(theirsAnswer);
    const double o9 = percentile(oursAnswer, 90), t9 = percentile(theirsAnswer, 90);
    std::printf("%-10s %10s %10s %7s   %s\n", "median", fmt(om, 1).c_str(), fmt(tm, 1).c_str(),
                fmt(om / tm, 2).c_str(), "ratio <= 1");
    std::printf("%-10s %10s %10s %7s\n", "90th pct", fmt(o9, 1).c_str(), fmt(t9, 1).c_str(),
                fmt(o9 / t9, 2).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "startup_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
