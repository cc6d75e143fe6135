// GCC 12 miscompiles some co_await expressions that build a temporary: the
// temporary is destroyed twice (a double free) or the coroutine resumes on a
// broken frame. Tried with GCC 12.2 on platform::Task, at -O0, -O2 and under
// ASan, with a task that really suspends, these shapes fail:
//
//   if (co_await f()) ...              a temporary task awaited as a bare
//   if ((co_await f()) == x) ...       if or switch condition (a crash)
//   co_await f([copy] { ... })         a closure that owns a capture
//   co_await (c ? f() : g())           a conditional expression, of tasks or
//   co_await f(c ? a : b)              of an argument (a double free)
//
// and these come out right, each temporary destroyed once:
//
//   co_await t;  co_await std::move(t);     a named task
//   auto r = co_await f(std::string(..));   a call whose arguments are
//   co_await f(Struct{..});                 temporaries, as a statement, an
//   if (auto r = co_await f()) ...          initialiser (also an if's), an
//   r = co_await f();  auto [a, b] = ...    assignment or a binding, in a try
//   co_return co_await f();                 or a loop
//   co_await f([] {..});  f([&x] {..})      a closure that owns nothing
//   if (co_await t) ...                     a named task in a bare condition
//
// The house rule stays: name an awaited task first (`auto t = f(); co_await
// t;`). This test holds the line where breaking it costs a crash: it scans the
// product's sources for the failing shapes, and runs the passing ones on
// platform::Task, so that a compiler that starts to get those wrong fails here
// rather than in the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/async/task.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// The source with comments, string and character literals blanked (lengths
// and line breaks kept), so that only code is matched.
std::string codeOnly(const std::string& in) {
  std::string out = in;
  std::size_t i = 0;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  while (i < in.size()) {
    if (in.compare(i, 2, "//") == 0) {
      std::size_t end = in.find('\n', i);
      if (end == std::string::npos) end = in.size();
      blank(i, end);
      i = end;
    } else if (in.compare(i, 2, "/*") == 0) {
      std::size_t end = in.find("*/", i + 2);
      end = end == std::string::npos ? in.size() : end + 2;
      blank(i, end);
      i = end;
    } else if (in[i] == 'R' && i + 1 < in.size() && in[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(in[i - 1])) || in[i - 1] == '_'))) {
      const std::size_t open = in.find('(', i + 2);
      if (open == std::string::npos) break;
      const std::string close = ")" + in.substr(i + 2, open - i - 2) + "\"";
      std::size_t end = in.find(close, open);
      end = end == std::string::npos ? in.size() : end + close.size();
      blank(i + 1, end);
      i = end;
    } else if (in[i] == '"' || in[i] == '\'') {
      // A digit separator (1'000) is no literal.
      if (in[i] == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(in[i - 1]))) {
        ++i;
        continue;
      }
      const char quote = in[i];
      std::size_t k = i + 1;
      while (k < in.size() && in[k] != quote && in[k] != '\n') k += in[k] == '\\' ? 2 : 1;
      blank(i + 1, k);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The awaited operand: from after `co_await` to the end of the expression
// (a ; , or a bracket closing one opened before it), at the operand's depth.
std::string operandAt(const std::string& code, std::size_t start) {
  int depth = 0;
  std::size_t k = start;
  for (; k < code.size(); ++k) {
    const char c = code[k];
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (depth == 0 && (c == ';' || c == ',')) break;
  }
  return code.substr(start, k - start);
}

// Whether the co_await at `at` stands in the condition of an if or switch
// that is no declaration (`if (auto x = co_await f())` is one). Walks back
// through the brackets that enclose it up to the start of its block; a ; on
// the way is an if's (or a for's) init-statement, since brackets balance in
// a statement.
bool inBareCondition(const std::string& code, std::size_t at) {
  int depth = 0;
  for (std::size_t k = at; k-- > 0;) {
    const char c = code[k];
    if (c == ')' || c == ']' || c == '}') {
      ++depth;
      continue;
    }
    if (c == '[' || c == '{') {
      if (depth > 0) {
        --depth;
        continue;
      }
      if (c == '{') return false;  // the start of a block: no condition around
      continue;
    }
    if (c != '(') continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    // An unmatched ( : what stands before it?
    std::size_t w = k;
    while (w > 0 && std::isspace(static_cast<unsigned char>(code[w - 1]))) --w;
    std::size_t b = w;
    while (b > 0 && isWordChar(code[b - 1])) --b;
    std::string word = code.substr(b, w - b);
    if (word == "constexpr") {
      std::size_t v = b;
      while (v > 0 && std::isspace(static_cast<unsigned char>(code[v - 1]))) --v;
      std::size_t u = v;
      while (u > 0 && isWordChar(code[u - 1])) --u;
      word = code.substr(u, v - u);
    }
    if (word != "if" && word != "switch") continue;  // a call or grouping: look further out
    // The condition part (after an init-statement), up to the co_await.
    std::string before = code.substr(k + 1, at - k - 1);
    int d = 0;
    std::size_t conditionStart = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const char e = before[i];
      if (e == '(' || e == '[' || e == '{') ++d;
      if (e == ')' || e == ']' || e == '}') --d;
      if (e == ';' && d == 0) conditionStart = i + 1;
    }
    before = before.substr(conditionStart);
    if (conditionStart > 0 && before.find_first_not_of(" \t\n") == std::string::npos) {
      return true;  // `if (init; co_await f())`
    }
    // A declaration: a top-level = that is no comparison.
    d = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const char e = before[i];
      if (e == '(' || e == '[' || e == '{') ++d;
      if (e == ')' || e == ']' || e == '}') --d;
      if (e != '=' || d != 0) continue;
      const char prev = i > 0 ? before[i - 1] : ' ';
      const char next = i + 1 < before.size() ? before[i + 1] : ' ';
      if (next == '=' || prev == '=' || prev == '!' || prev == '<' || prev == '>') continue;
      return false;
    }
    return true;
  }
  return false;
}

// A named task: `t`, `self->t`, `std::move(t)`; nothing in it is a temporary.
bool isNamedTask(const std::string& operand) {
  static const std::regex named(
      R"(^\s*(std::move\s*\(\s*)?[A-Za-z_]\w*(\s*(\.|->)\s*[A-Za-z_]\w*)*\s*\)?\s*$)");
  return std::regex_match(operand, named);
}

// A closure that owns a capture: a lambda introducer with anything in it but
// references and this.
bool ownsACapture(const std::string& operand) {
  static const std::regex lambda(R"((^|[(,=\s])\[([^\[\]]*)\]\s*(\(|\{|mutable))");
  for (auto it = std::sregex_iterator(operand.begin(), operand.end(), lambda);
       it != std::sregex_iterator(); ++it) {
    std::stringstream captures((*it)[2].str());
    for (std::string one; std::getline(captures, one, ',');) {
      one.erase(0, one.find_first_not_of(" \t\n"));
      one.erase(one.find_last_not_of(" \t\n") + 1);
      if (one.empty() || one == "this" || one == "&" || one[0] == '&') continue;
      return true;
    }
  }
  return false;
}

// What is wrong with each co_await of a source, "" when nothing is.
std::vector<std::string> findAwaitedTemporaries(const std::string& source) {
  const std::string code = codeOnly(source);
  std::vector<std::string> found;
  static const std::regex keyword(R"(\bco_await\b)");
  for (auto it = std::sregex_iterator(code.begin(), code.end(), keyword);
       it != std::sregex_iterator(); ++it) {
    const std::size_t at = static_cast<std::size_t>(it->position());
    const std::string operand = operandAt(code, at + 8);
    if (isNamedTask(operand)) continue;
    const int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + at, '\n'));
    std::string what;
    if (inBareCondition(code, at)) {
      what = "a temporary task awaited in an if or switch condition";
    } else if (operand.find('?') != std::string::npos) {
      what = "a conditional expression inside co_await";
    } else if (ownsACapture(operand)) {
      what = "a closure with captures built inside co_await";
    }
    if (!what.empty()) found.push_back("line " + std::to_string(line) + ": " + what);
  }
  return found;
}

TEST(AwaitedTemporaries, TheScanKnowsTheFailingShapesFromThePassingOnes) {
  const struct {
    const char* code;
    bool flagged;
  } cases[] = {
      // Failing shapes.
      {"if (co_await f()) x();", true},
      {"if ((co_await plainStorage()) == plain) co_return;", true},
      {"if (!co_await g(a, b)) return;", true},
      {"switch (co_await mode()) {}", true},
      {"if (auto k = 1; co_await f(k)) {}", true},
      {"if constexpr (true) {} if (ready && co_await f()) {}", true},
      {"if (x == T{1} && co_await f()) {}", true},
      {"auto r = co_await f([copy = text] { return copy; });", true},
      {"auto r = co_await VelkiraModal::showDialog<bool>(w,\n  [reason](Gtk::Widget&) {});", true},
      {"auto r = co_await (on ? connect(id) : disconnect(id));", true},
      {"co_await save(editing ? a : b);", true},
      // Passing shapes.
      {"co_await t;", false},
      {"const auto r = co_await std::move(t);", false},
      {"if (co_await t) x();", false},
      {"if (auto password = co_await repository->readPassword(id)) use();", false},
      {"if (const std::optional<int> v = co_await f(std::string(\"a\") + b)) {}", false},
      {"if (ready) co_await f(std::string(\"a ? b\"));", false},
      {"if (a) b(); co_await f(1);", false},
      {"for (int i = 0; i < n; ++i) co_await f(i);", false},
      {"call([&] { if (a) {} co_await f(); });", false},
      {"inputs.devices = co_await engine->audioDevices(true);", false},
      {"auto [central, toast] = co_await saving;", false},
      {"co_return co_await controller().connect(model->account(), std::move(*password));", false},
      {"auto r = co_await f([] { return 1; });", false},
      {"auto r = co_await f([&p, this] { return p; });", false},
      {"auto r = co_await g(values[i], x);  // co_await (a ? b : c)", false},
      {"const int n = 1'000; auto r = co_await delay(n);", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(!findAwaitedTemporaries(c.code).empty(), c.flagged);
  }
}

TEST(AwaitedTemporaries, NoSourceAwaitsAFailingShape) {
  const fs::path root = testing_support::sourceDir();
  int scanned = 0;
  std::string report;
  for (const char* dir : {"src", "velkira", "platform", "tavrin_linphone", "tavrin_sip", "shell"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      if (source.find("co_await") == std::string::npos) continue;
      ++scanned;
      for (const std::string& f : findAwaitedTemporaries(source)) {
        report += fs::relative(entry.path(), root).string() + " " + f + "\n";
      }
    }
  }
  EXPECT_GT(scanned, 50) << "the sources were not found under " << root;
  EXPECT_EQ(report, "") << "name the awaited task first: auto t = f(...); co_await t;";
}

// The passing shapes, run on platform::Task with tasks that really suspend:
// every object is destroyed exactly once.
std::set<const void*> live;
int destroyedTwice = 0;

struct Probe {
  std::string text;
  explicit Probe(std::string t = std::string(40, 'p')) : text(std::move(t)) { live.insert(this); }
  Probe(const Probe& o) : text(o.text) { live.insert(this); }
  Probe(Probe&& o) noexcept : text(std::move(o.text)) { live.insert(this); }
  Probe& operator=(const Probe&) = default;
  ~Probe() {
    if (!live.erase(this)) ++destroyedTwice;
  }
};

std::vector<platform::Completer<void>> gates;
platform::Task<void> gate() {
  gates.emplace_back();
  return gates.back().task();
}
platform::Task<std::optional<Probe>> echo(Probe p) {
  auto g = gate();
  co_await g;
  co_return p;
}
platform::Task<bool> truth(Probe p) {
  auto g = gate();
  co_await g;
  co_return !p.text.empty();
}
platform::Task<Probe> call(std::function<Probe()> f) {
  auto g = gate();
  co_await g;
  co_return f();
}
struct Pair {
  Probe a, b;
};
platform::Task<Pair> pair(Probe p) {
  auto g = gate();
  co_await g;
  co_return Pair{p, p};
}

platform::Task<void> statement() { co_await echo(Probe{}); }
platform::Task<void> initialiser() {
  [[maybe_unused]] auto r = co_await echo(Probe{std::string(50, 's')});
}
platform::Task<void> ifDeclaration() {
  if (auto r = co_await echo(Probe{})) r->text.clear();
}
platform::Task<void> inTryAndLoop() {
  for (int i = 0; i < 2; ++i) {
    try {
      std::optional<Probe> r;
      r = co_await echo(Probe{});
    } catch (...) {
    }
  }
}
platform::Task<void> binding() { [[maybe_unused]] auto [a, b] = co_await pair(Probe{}); }
platform::Task<std::optional<Probe>> returned() { co_return co_await echo(Probe{}); }
platform::Task<void> awaitReturned() {
  auto t = returned();
  co_await t;
}
platform::Task<void> emptyClosure() {
  [[maybe_unused]] auto r = co_await call([] { return Probe{}; });
}
platform::Task<void> referenceClosure() {
  Probe p;
  [[maybe_unused]] auto r = co_await call([&p] { return p; });
}
platform::Task<void> named() {
  auto t = call([p = Probe{}] { return p; });
  [[maybe_unused]] auto r = co_await t;
  auto u = echo(Probe{});
  [[maybe_unused]] auto s = co_await std::move(u);
}
bool answered = false;
platform::Task<void> namedInCondition() {
  auto t = truth(Probe{});
  if (co_await t) answered = true;
}

TEST(AwaitedTemporaries, ThePassingShapesDestroyEachObjectOnce) {
  const struct {
    const char* name;
    std::function<platform::Task<void>()> run;
  } cases[] = {
      {"statement", statement},
      {"initialiser", initialiser},
      {"if declaration", ifDeclaration},
      {"try and loop", inTryAndLoop},
      {"binding", binding},
      {"co_return co_await", awaitReturned},
      {"closure owning nothing", emptyClosure},
      {"closure of references", referenceClosure},
      {"named task", named},
      {"named task in a condition", namedInCondition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    live.clear();
    destroyedTwice = 0;
    {
      platform::Task<void> task = c.run();
      EXPECT_FALSE(task.isDone()) << "the shape was not tried on a suspended task";
      while (!gates.empty()) {
        platform::Completer<void> g = std::move(gates.back());
        gates.pop_back();
        g.complete();
      }
      ASSERT_TRUE(task.isDone());
      task.result();
    }
    EXPECT_EQ(destroyedTwice, 0);
    EXPECT_TRUE(live.empty()) << live.size() << " objects never destroyed";
  }
}

}  // namespace
