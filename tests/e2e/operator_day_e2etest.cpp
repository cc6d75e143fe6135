// An operator's day with the real program, worked only through its
// accessibility tree as an operator with a keyboard, a mouse and assistive
// technology would, against a local kamailio and sipp peers, from an empty
// data directory: the central and three lines are created in the settings;
// calls are answered, held, muted, sent digits, transferred and hung up; the
// answering machine takes a message and the history shows the day; a backup
// with the passwords and the diagnostic report are saved through the file
// chooser, and the backup is opened in a program on a second, empty data
// directory; the program is quit from the tray and every line leaves the
// registrar; and no file the run left holds a password except the password
// file and that backup.
#include <gtest/gtest.h>

#include <atspi/atspi.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/status_notifier_host.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

// Last: Xlib's macros (None, Bool, Status) would reach the headers above.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using call_test::sippPeer;
using call_test::sippReport;

// One password for every line: the test kamailio takes the same one from
// every user. Long and odd, so that finding it in a file is never chance.
constexpr const char* kPassword = "Clave-Operadora-7391";
const std::vector<std::string> kUsers = {"101", "102", "103"};

// The tree as accessibleTree writes it, what is off screen marked.
std::string treeOf(const AccessibleNode& node, int depth = 0) {
  std::string out = std::string(depth * 2, ' ') + node.roleName() + ": " + node.name() +
                    (node.showing() ? "" : " (off screen)") + "\n";
  for (const AccessibleNode& child : node.children()) out += treeOf(child, depth + 1);
  return out;
}

// The name of the first label under node (on screen) that starts so, or "".
std::string labelStartingWith(const AccessibleNode& node, const std::string& start) {
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (child.roleName() == "label" && child.name().rfind(start, 0) == 0) return child.name();
    const std::string found = labelStartingWith(child, start);
    if (!found.empty()) return found;
  }
  return "";
}

// The first node under node (on screen) with that role, whatever its name.
std::optional<AccessibleNode> firstWithRole(const AccessibleNode& node, const std::string& role) {
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (child.roleName() == role) return child;
    if (auto found = firstWithRole(child, role)) return found;
  }
  return std::nullopt;
}

// The first node on screen whose name starts so (a toast names what it did
// after a fixed beginning).
std::optional<AccessibleNode> firstNamedFrom(const AccessibleNode& node, const std::string& start) {
  for (const AccessibleNode& child : node.children()) {
    if (!child.showing()) continue;
    if (child.name().rfind(start, 0) == 0) return child;
    if (auto found = firstNamedFrom(child, start)) return found;
  }
  return std::nullopt;
}

// Holds down the key that types keysym with no modifier, as a hand does,
// until done() holds (or timeoutMs pass), and only then lets it go; false
// when no key types it so. The key does not repeat meanwhile: the X server
// repeats a held key, and every repeat is a release and a press.
//
// A press and its release sent as one keystroke reach the program in one
// turn of its main loop, before GTK lays out and realizes what the press
// showed; GTK passes the release to the focus the press moved there, and a
// key event on an unrealized widget is a critical.
bool holdKeyUntil(KeySym keysym, const std::function<bool()>& done, int timeoutMs) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (!code || XkbKeycodeToKeysym(display, code, 0, 0) != keysym) {
    XCloseDisplay(display);
    return false;
  }
  XKeyboardState keyboard;
  XGetKeyboardControl(display, &keyboard);
  const bool repeats = keyboard.auto_repeats[code / 8] & (1 << (code % 8));
  XKeyboardControl control{};
  control.key = code;
  control.auto_repeat_mode = AutoRepeatModeOff;
  XChangeKeyboardControl(display, KBKey | KBAutoRepeatMode, &control);
  XSync(display, False);

  atspi_generate_keyboard_event(code, nullptr, ATSPI_KEY_PRESS, nullptr);
  const bool held = waitUntil(done, timeoutMs, 20);
  atspi_generate_keyboard_event(code, nullptr, ATSPI_KEY_RELEASE, nullptr);

  control.auto_repeat_mode = repeats ? AutoRepeatModeOn : AutoRepeatModeOff;
  XChangeKeyboardControl(display, KBKey | KBAutoRepeatMode, &control);
  XCloseDisplay(display);
  return held;
}

// The parent of a node in the accessibility tree (empty at the top).
AccessibleNode parentOf(const AccessibleNode& node) {
  return AccessibleNode(atspi_accessible_get_parent(node.get(), nullptr));
}

// Whether the sipp peer has received a response whose status line starts so.
bool received(const Sipp& sipp, const std::string& status) {
  for (const std::string& m : engine_test::receivedMessages(sipp)) {
    const std::size_t first = m.find_first_not_of("\r\n ");
    if (first != std::string::npos && m.compare(first, status.size(), status) == 0) return true;
  }
  return false;
}

// A caller's audio socket that hears the digits it receives as RFC 2833
// telephone events (payload type 101, as the callers offer it), in order, and
// the G.711 audio (payload type 0) beside them.
class DigitEar {
 public:
  int port() const { return sink_.port(); }

  // Seconds of G.711 audio (8000 bytes a second) received so far.
  double audioSeconds() {
    sink_.drain();
    std::size_t bytes = 0;
    for (const call_test::RtpSink::Packet& p : sink_.packets) {
      if (p.payloadType == 0) bytes += p.payload.size();
    }
    return double(bytes) / 8000;
  }

  // "0"-"9", "*", "#" for every event that has ended so far.
  std::string digits() {
    sink_.drain();
    std::set<std::uint32_t> ends;
    std::string heard;
    for (const call_test::RtpSink::Packet& p : sink_.packets) {
      if (p.payloadType != 101 || p.payload.size() < 4) continue;
      const int event = p.payload[0];
      const bool ended = p.payload[1] & 0x80;
      // The end of an event is sent three times with its start's timestamp.
      if (!ended || !ends.insert(p.timestamp).second) continue;
      heard += event < 10 ? char('0' + event) : event == 10 ? '*' : event == 11 ? '#' : '?';
    }
    return heard;
  }

 private:
  call_test::RtpSink sink_;
};

// The operator at the program's window.
class Operator {
 public:
  explicit Operator(SeededProgram& program) : program_(program) {}

  AccessibleNode& app() { return program_.app; }
  // The window's tree and the end of what the program printed, for a failure.
  std::string where() {
    const std::string out = program_.process->output();
    return treeOf(program_.app) + "...\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  }

  ::testing::AssertionResult press(const std::string& name, const std::string& role = "",
                                   int timeoutMs = 10000) {
    auto node = reach(name, role, timeoutMs);
    if (!node) return ::testing::AssertionFailure() << "no " << name << "\n" << where();
    if (!node->activate()) return ::testing::AssertionFailure() << name << " has no action";
    return ::testing::AssertionSuccess();
  }

  // A control inside part of the window (a call's card), read anew.
  ::testing::AssertionResult pressIn(const AccessibleNode& part, const std::string& name,
                                     const std::string& role) {
    std::optional<AccessibleNode> node;
    waitUntil([&] { return (node = part.find(name, role)).has_value(); }, 10000, 50);
    if (!node) return ::testing::AssertionFailure() << "no " << name << "\n" << treeOf(part);
    if (!node->activate()) return ::testing::AssertionFailure() << name << " has no action";
    return ::testing::AssertionSuccess();
  }

  // The card of the call in progress: the one with the call's controls.
  std::optional<AccessibleNode> activeCard() {
    auto mute = program_.app.waitFor("Silenciar", "toggle button", 10000);
    if (!mute) mute = program_.app.waitFor("Activar mic.", "toggle button", 1000);
    if (!mute) return std::nullopt;
    // The control, its cell, the row of controls, the card.
    return parentOf(parentOf(parentOf(*mute)));
  }

  // The control of that name on screen, or one a long form has scrolled out
  // of its window, brought to the keyboard's focus as Tab would.
  std::optional<AccessibleNode> reach(const std::string& name, const std::string& role,
                                      int timeoutMs) {
    std::optional<AccessibleNode> node;
    waitUntil(
        [&] {
          node = program_.app.findFresh(name, role);
          if (!node) node = program_.app.find(name, role, /*showingOnly=*/false);
          return node.has_value();
        },
        timeoutMs, 50);
    if (node && !node->showing()) {
      if (AtspiComponent* component = atspi_accessible_get_component_iface(node->get())) {
        atspi_component_grab_focus(component, nullptr);
        g_object_unref(component);
      }
    }
    return node;
  }

  // Types text into the field of that name (a plain or a password field).
  ::testing::AssertionResult type(const std::string& field, const std::string& text) {
    std::optional<AccessibleNode> node;
    waitUntil(
        [&] {
          node = program_.app.findFresh(field, "text");
          if (!node) node = program_.app.findFresh(field, "password text");
          return node.has_value();
        },
        10000, 50);
    if (!node) return ::testing::AssertionFailure() << "no field " << field << "\n" << where();
    return typeInto(*node, text);
  }

  ::testing::AssertionResult typeInto(const AccessibleNode& node, const std::string& text) {
    const std::string field = node.name();
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(node.get());
    if (!editable) return ::testing::AssertionFailure() << field << " is not editable";
    GError* error = nullptr;
    const bool done = atspi_editable_text_set_text_contents(editable, text.c_str(), &error);
    g_object_unref(editable);
    if (error) {
      const std::string message = error->message;
      g_error_free(error);
      return ::testing::AssertionFailure() << field << ": " << message;
    }
    if (!done) return ::testing::AssertionFailure() << field << " took no text";
    return ::testing::AssertionSuccess();
  }

  // Works the file chooser titled so: the path typed into its name field,
  // then its button.
  ::testing::AssertionResult chooseFile(const std::string& title, const std::string& path,
                                        const std::string& button) {
    std::optional<AccessibleNode> chooser;
    waitUntil(
        [&] {
          chooser = title.empty() ? firstWithRole(program_.app, "file chooser")
                                  : program_.app.findFresh(title, "file chooser");
          return chooser.has_value();
        },
        10000, 50);
    if (!chooser) return ::testing::AssertionFailure() << "no " << title << "\n" << where();
    std::optional<AccessibleNode> field;
    waitUntil([&] { return (field = chooser->find("", "text")).has_value(); }, 10000, 50);
    if (!field) return ::testing::AssertionFailure() << "no name field\n" << treeOf(*chooser);
    if (auto typed = typeInto(*field, path); !typed) return typed;
    return pressIn(*chooser, button, "push button");
  }

  // Works the file chooser that opens a file: it has no name field until
  // "/" is typed in it, which opens its location field, as an operator with
  // a keyboard does (the key let go once the field is on screen); the path
  // goes there, then its "Abrir".
  ::testing::AssertionResult openFile(const std::string& path) {
    std::optional<AccessibleNode> chooser;
    waitUntil(
        [&] {
          return (chooser = program_.app.findFresh("Abrir archivo", "file chooser")).has_value();
        },
        10000, 50);
    if (!chooser) return ::testing::AssertionFailure() << "no Abrir archivo\n" << where();
    std::optional<AccessibleNode> field;
    waitUntil(
        [&] {
          if ((field = chooser->find("", "text")).has_value()) return true;
          // The keys go to the window with the focus: the chooser's list first.
          std::optional<AccessibleNode> list = firstWithRole(*chooser, "table");
          if (!list) list = firstWithRole(*chooser, "tree table");
          if (list) {
            if (AtspiComponent* component = atspi_accessible_get_component_iface(list->get())) {
              atspi_component_grab_focus(component, nullptr);
              g_object_unref(component);
            }
          }
          return holdKeyUntil(
              XK_slash, [&] { return (field = chooser->find("", "text")).has_value(); }, 5000);
        },
        20000, 50);
    if (!field) {
      return ::testing::AssertionFailure() << "no location field (or no key types '/' unshifted)\n"
                                           << treeOf(*chooser);
    }
    if (auto typed = typeInto(*field, path); !typed) return typed;
    return pressIn(*chooser, "Abrir", "push button");
  }

  bool shows(const std::string& name, const std::string& role = "", int timeoutMs = 10000) {
    return program_.app.waitFor(name, role, timeoutMs).has_value();
  }

 private:
  SeededProgram& program_;
};

class OperatorDay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(media_test::SharedPulse::server().waitReady())
        << media_test::SharedPulse::server().log();
    ASSERT_TRUE(kamailio.waitReady()) << kamailio.process().output();
  }

  // How many of the users kamailio holds a binding for (the lines created in
  // the window carry ids of their own, so they are found by their user).
  int bound() {
    const std::string dump = kamailio.rpc("ul.dump");
    int n = 0;
    for (const auto& user : kUsers) {
      if (dump.find("AoR: " + user + "\n") != std::string::npos) ++n;
    }
    return n;
  }

  // Step 1: the central and the three lines, from the settings.
  void createCentralAndLines(Operator& op) {
    ASSERT_TRUE(op.press("Ajustes", "push button"));
    ASSERT_TRUE(op.press("Cuentas SIP"));
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
      SCOPED_TRACE("line " + kUsers[i]);
      ASSERT_TRUE(op.press("Agregar cuenta"));
      if (i == 0) {
        ASSERT_TRUE(op.press("Nueva central"));
        ASSERT_TRUE(op.type("Nombre (opcional)", "Central de la oficina"));
        ASSERT_TRUE(op.type("Host o IP", "127.0.0.1"));
        ASSERT_TRUE(op.type("Puerto", std::to_string(kamailio.port())));
        ASSERT_TRUE(op.press("Guardar", "push button"));
      }
      ASSERT_TRUE(op.type("Interno", kUsers[i]));
      ASSERT_TRUE(op.type("Nombre de la línea (opcional)", "Línea " + std::to_string(i + 1)));
      ASSERT_TRUE(op.type("Contraseña SIP", kPassword));
      ASSERT_TRUE(op.press("Guardar y registrar"));
      // Without a keyring on this desktop the first password asks to be kept
      // in the owner-only file.
      if (i == 0 && op.shows("Guardar sin cifrar", "push button", 3000)) {
        ASSERT_TRUE(op.press("Guardar sin cifrar", "push button"));
      }
      ASSERT_TRUE(op.shows("Línea " + std::to_string(i + 1) + " · Registrada", "", 15000))
          << op.where();
    }
    ASSERT_TRUE(waitUntil([&] { return bound() == 3; }, 15000, 200)) << kamailio.rpc("ul.dump");
    // Back to the settings.
    ASSERT_TRUE(op.press("Volver (Alt+←)", "push button"));
    ASSERT_TRUE(op.shows("Grabaciones del contestador")) << op.where();
  }

  // Step 2: two callers on lines 1 and 2; the first is held when the second
  // is answered; the second is muted, sent "1#" and transferred blind; the
  // first is hung up.
  void answerHoldMuteDigitsTransferHangUp(Operator& op) {
    const std::string at = "127.0.0.1:" + std::to_string(kamailio.port());
    Sipp first(sippPeer(
        "uac_call_held_waits_bye.xml",
        {{"ruri", "sip:101@" + at}, {"to_uri", "sip:101@127.0.0.1"}, {"caller", "ana"}}, at));
    ASSERT_TRUE(op.shows("1 sonando", "push button", 15000)) << op.where() << sippReport(first);
    ASSERT_TRUE(op.shows("Atender", "push button"));
    ASSERT_TRUE(op.press("Atender", "push button"));
    ASSERT_TRUE(waitUntil([&] { return received(first, "SIP/2.0 200"); }, 10000))
        << sippReport(first);
    ASSERT_TRUE(op.shows("Colgar", "push button")) << op.where();
    ASSERT_TRUE(op.shows("1 en curso", "push button")) << op.where();

    DigitEar ear;
    Sipp second(sippPeer("media_uac_transferred.xml",
                         {{"ruri", "sip:102@" + at},
                          {"to_uri", "sip:102@127.0.0.1"},
                          {"caller", "beto"},
                          {"rtp_port", std::to_string(ear.port())}},
                         at));
    ASSERT_TRUE(op.shows("Atender", "push button", 15000)) << op.where() << sippReport(second);
    ASSERT_TRUE(op.press("Atender", "push button"));
    ASSERT_TRUE(waitUntil([&] { return received(second, "SIP/2.0 200"); }, 10000))
        << sippReport(second);
    // The first call goes on hold.
    ASSERT_TRUE(
        waitUntil([&] { return !engine_test::receivedRequests(first, "INVITE").empty(); }, 10000))
        << sippReport(first);
    EXPECT_NE(engine_test::receivedRequests(first, "INVITE").front().find("a=sendonly"),
              std::string::npos);
    EXPECT_TRUE(op.shows("Retomar", "push button")) << op.where();
    // The hold's answer is acknowledged before the next request of that call.
    ASSERT_TRUE(
        waitUntil([&] { return !engine_test::receivedRequests(first, "ACK").empty(); }, 10000))
        << sippReport(first);

    // The second call: muted, then "1#" from the in-call keypad.
    auto card = op.activeCard();
    ASSERT_TRUE(card) << op.where();
    ASSERT_TRUE(op.pressIn(*card, "Silenciar", "toggle button"));
    ASSERT_TRUE(op.shows("Activar mic.", "toggle button")) << op.where();
    ASSERT_TRUE(op.pressIn(*card, "Teclado", "toggle button"));
    ASSERT_TRUE(op.pressIn(*card, "1", "push button"));
    ASSERT_TRUE(op.pressIn(*card, "#", "push button"));
    EXPECT_TRUE(waitUntil([&] { return ear.digits() == "1#"; }, 10000))
        << "the caller heard \"" << ear.digits() << "\"";

    // Blind to a third user.
    ASSERT_TRUE(op.pressIn(*card, "Transferir", "toggle button"));
    ASSERT_TRUE(op.type("Interno o número", "200"));
    ASSERT_TRUE(op.press("Transferir", "push button"));
    ASSERT_TRUE(
        waitUntil([&] { return !engine_test::receivedRequests(second, "REFER").empty(); }, 10000))
        << sippReport(second) << op.where();
    EXPECT_NE(
        engine_test::header(engine_test::receivedRequests(second, "REFER").front(), "Refer-To")
            .find("sip:200@"),
        std::string::npos)
        << engine_test::receivedRequests(second, "REFER").front();
    EXPECT_TRUE(call_test::finished(second)) << op.where();

    // The first call, still held, is hung up from its tile.
    ASSERT_TRUE(op.press("Colgar", "push button"));
    EXPECT_TRUE(call_test::finished(first)) << op.where();
    EXPECT_EQ(engine_test::receivedRequests(first, "BYE").size(), 1u) << sippReport(first);
    EXPECT_TRUE(waitUntil([&] { return !op.app().findFresh("Colgar"); }, 10000))
        << "no call is left on the desk\n"
        << op.where();
  }

  // Step 3: a greeting recorded from the microphone; line 3 answers with the
  // machine on it; a caller hears it and leaves a message; the history shows
  // every call of the day with its outcome, the message and the unseen count.
  void answeringMachine(Operator& op) {
    // Without a greeting yet, the line's button opens its machine's settings:
    // at once, and the caller's message is recorded.
    ASSERT_TRUE(op.press("Líneas", "push button"));
    auto row = op.app().waitFor("Línea 3", "", 10000);
    ASSERT_TRUE(row) << op.where();
    ASSERT_TRUE(op.pressIn(*row, "Contestador", "push button"));
    ASSERT_TRUE(op.shows("Primero grabá o importá una grabación", "label")) << op.where();
    ASSERT_TRUE(op.press("Grabar el mensaje de quien llama", "radio button"));
    auto delay = op.app().waitFor("Demora antes de atender", "slider");
    ASSERT_TRUE(delay) << op.where();
    AtspiValue* value = atspi_accessible_get_value_iface(delay->get());
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(atspi_value_set_current_value(value, 0, nullptr));
    g_object_unref(value);
    ASSERT_TRUE(op.shows("Al instante, sin dejar sonar", "label")) << op.where();
    ASSERT_TRUE(op.press("Volver (Alt+←)", "push button"));

    // The greeting, from the microphone.
    ASSERT_TRUE(op.press("Ajustes", "push button"));
    ASSERT_TRUE(op.press("Grabaciones del contestador"));
    ASSERT_TRUE(op.press("Nueva grabación", "push button"));
    ASSERT_TRUE(op.press("Grabar", "push button"));
    ASSERT_TRUE(op.shows("Detener", "push button")) << op.where();
    runFor(2500);
    ASSERT_TRUE(op.press("Detener", "push button"));
    EXPECT_TRUE(op.shows("Audio de 00:02", "label")) << op.where();
    ASSERT_TRUE(op.type("Nombre", "Saludo de la tarde"));
    ASSERT_TRUE(op.press("Guardar", "push button"));
    ASSERT_TRUE(op.shows("Saludo de la tarde", "push button")) << op.where();
    ASSERT_TRUE(op.press("Volver (Alt+←)", "push button"));

    // Now the line's button turns its machine on.
    ASSERT_TRUE(op.press("Líneas", "push button"));
    row = op.app().waitFor("Línea 3", "", 10000);
    ASSERT_TRUE(row) << op.where();
    ASSERT_TRUE(op.pressIn(*row, "Contestador", "push button"));
    ASSERT_TRUE(op.shows("Línea 3: Contestador", "label")) << op.where();

    const std::string at = "127.0.0.1:" + std::to_string(kamailio.port());
    DigitEar ear;
    Sipp caller(sippPeer("media_uac_talks.xml",
                         {{"ruri", "sip:103@" + at},
                          {"to_uri", "sip:103@127.0.0.1"},
                          {"caller", "carla"},
                          {"rtp_port", std::to_string(ear.port())}},
                         at, {"-d", "6000"}));
    EXPECT_TRUE(call_test::finished(caller, 30000)) << op.where();
    EXPECT_GE(ear.audioSeconds(), 2.0) << "the caller heard the greeting";

    ASSERT_TRUE(op.shows("Historial de llamadas: 1 sin ver", "push button")) << op.where();
    ASSERT_TRUE(op.press("Llamadas", "push button"));
    ASSERT_TRUE(op.press("Mostrar detalles", "push button"));
    struct Expected {
      const char* card;
      const char* outcome;
      const char* line;
      bool message;
    } expected[] = {
        {"carla · Llamante", "Perdida: atendió el contestador", "Línea 3", true},
        {"ana · Llamante", "Atendida (", "Línea 1", false},
        {"beto · Llamante", "Atendida (", "Línea 2", false},
    };
    for (const Expected& e : expected) {
      SCOPED_TRACE(e.card);
      std::string detail;
      ASSERT_TRUE(waitUntil(
          [&] {
            auto card = op.app().findFresh(e.card, "filler");
            detail = card ? labelStartingWith(*card, e.outcome) : "";
            // The message joins the entry once its recording is closed.
            const bool withMessage = detail.find("mensaje de 00:0") != std::string::npos;
            return !detail.empty() && (withMessage || !e.message);
          },
          10000))
          << op.where();
      EXPECT_NE(detail.find(" · " + std::string(e.line)), std::string::npos) << detail;
      EXPECT_EQ(detail.find("mensaje de 00:0") != std::string::npos, e.message) << detail;
      auto card = op.app().findFresh(e.card, "filler");
      ASSERT_TRUE(card);
      EXPECT_EQ(card->find("Tiene un mensaje guardado", "label").has_value(), e.message);
    }
  }

  // Step 4, first half: the backup with the passwords, saved through the
  // file chooser to path.
  void exportBackup(Operator& op, const fs::path& path) {
    ASSERT_TRUE(op.press("Ajustes", "push button"));
    ASSERT_TRUE(op.press("Exportar configuración"));
    auto passwords = op.app().waitFor("Incluir las contraseñas SIP");
    ASSERT_TRUE(passwords) << op.where();
    if (!passwords->checked()) {
      ASSERT_TRUE(passwords->activate());
    }
    ASSERT_TRUE(op.press("Exportar", "push button"));
    ASSERT_TRUE(op.shows(
        "Centrales (1) · Cuentas (3) · Códigos de la central (28) · con contraseñas", "label"))
        << op.where();
    ASSERT_TRUE(op.press("Guardar archivo…", "push button"));
    ASSERT_TRUE(op.chooseFile("Guardar archivo", path.string(), "Guardar"));
    ASSERT_TRUE(op.shows("Archivo guardado", "label")) << op.where();
    ASSERT_TRUE(op.press("Cerrar", "push button"));
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }

  // Step 4, second half: that backup, opened through the file chooser in a
  // program on an empty data directory, offers its parts and its passwords.
  // (Importing it on a desktop without a keyring stops at the first
  // password: the keyring refuses it and the import does not yet offer the
  // owner-only file, as the line's form does; the import is left undone.)
  void openBackupElsewhere(Operator& op, const fs::path& path) {
    ASSERT_TRUE(op.press("Ajustes", "push button"));
    ASSERT_TRUE(op.press("Importar configuración", "push button"));
    ASSERT_TRUE(op.press("Abrir archivo…", "push button"));
    ASSERT_TRUE(op.openFile(path.string()));
    // The sheet's field holds the file's text once it is read.
    ASSERT_TRUE(waitUntil(
        [&] {
          auto field = op.app().findFresh("Importar configuración", "text");
          if (!field) return false;
          AtspiText* text = atspi_accessible_get_text_iface(field->get());
          if (!text) return false;
          const int n = atspi_text_get_character_count(text, nullptr);
          g_object_unref(text);
          return n > 0;
        },
        10000))
        << op.where();
    ASSERT_TRUE(op.press("Importar", "push button"));
    ASSERT_TRUE(op.shows("Qué importar del archivo:", "label")) << op.where();
    EXPECT_TRUE(op.shows("Centrales (1)", "check box")) << op.where();
    EXPECT_TRUE(op.shows("Cuentas (3)", "check box")) << op.where();
    EXPECT_TRUE(op.shows("Importar las contraseñas SIP del archivo", "check box")) << op.where();
    ASSERT_TRUE(op.press("Importar", "push button"));
    // This desktop has no keyring: the restore stops at the first password
    // and offers the owner-only file; accepted, it restores again.
    ASSERT_TRUE(op.press("Guardar sin cifrar", "push button")) << op.where();
    std::optional<AccessibleNode> toast;
    ASSERT_TRUE(waitUntil(
        [&] {
          atspi_accessible_clear_cache(op.app().get());
          return (toast = firstNamedFrom(op.app(), "Importado: ")).has_value();
        },
        15000, 100))
        << op.where();
    // Every account came with its password: none asks for one.
    EXPECT_EQ(toast->name().find("Cargá la contraseña"), std::string::npos) << toast->name();
    // The three lines, restored with their passwords, register again.
    EXPECT_TRUE(waitUntil([&] { return bound() == 3; }, 20000, 200)) << kamailio.rpc("ul.dump");
  }

  // The diagnostic report, saved from the status screen.
  void saveDiagnosticReport(Operator& op, const fs::path& path) {
    ASSERT_TRUE(op.press("Ajustes", "push button"));
    ASSERT_TRUE(op.press("Estado de la app"));
    ASSERT_TRUE(op.press("Exportar", "push button"));
    ASSERT_TRUE(op.chooseFile("", path.string(), "Guardar"));
    ASSERT_TRUE(op.shows("Log exportado", "label")) << op.where();
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(op.press("Volver (Alt+←)", "push button"));
  }

  Kamailio kamailio{kPassword};
};

// The test's name is the one scripts and the lead ask CTest for.
TEST_F(OperatorDay, operator_day) {
  AccessibilitySession& a11y = AccessibilitySession::shared();
  // The desktop's tray, there before the program starts.
  StatusNotifierHost tray(a11y.busAddress());
  ASSERT_TRUE(tray.owned());
  StorageTestEnv first;
  SeededProgram program(first, "first_run.log");
  ASSERT_TRUE(program.app) << program.process->output();
  Operator op(program);

  createCentralAndLines(op);
  if (HasFatalFailure()) return;
  answerHoldMuteDigitsTransferHangUp(op);
  if (HasFatalFailure()) return;
  answeringMachine(op);
  if (HasFatalFailure()) return;
  const fs::path backup = first.home.root() / "copia-con-claves.json";
  exportBackup(op, backup);
  if (HasFatalFailure()) return;
  const fs::path report = first.home.root() / "informe.txt";
  saveDiagnosticReport(op, report);
  if (HasFatalFailure()) return;

  // Quit from the tray: every line leaves the registrar on the way out.
  auto item = tray.waitForItem();
  ASSERT_TRUE(item) << op.where();
  ASSERT_TRUE(tray.clickMenuItem(*item, "Salir de Tavrin Diduzav"))
      << ::testing::PrintToString(tray.menuLabels(*item));
  EXPECT_EQ(program.process->waitExit(15000), 0) << op.where();
  EXPECT_EQ(bound(), 0) << kamailio.rpc("ul.dump");

  // The backup, on a second, empty data directory.
  EXPECT_TRUE(tray.waitForNoItem()) << "the first program's tray item is gone";
  std::optional<StorageTestEnv> second(std::in_place);
  {
    SeededProgram restored(*second, "second_run.log");
    ASSERT_TRUE(restored.app) << restored.process->output();
    Operator newcomer(restored);
    openBackupElsewhere(newcomer, backup);
    if (HasFatalFailure()) return;
    auto again = tray.waitForItem();
    ASSERT_TRUE(again) << newcomer.where();
    ASSERT_TRUE(tray.clickMenuItem(*again, "Salir de Tavrin Diduzav"));
    EXPECT_EQ(restored.process->waitExit(15000), 0) << newcomer.where();
    EXPECT_EQ(bound(), 0) << kamailio.rpc("ul.dump");
  }

  // Step 5: no file the run left holds a password, but the password files
  // (owner-only, as no keyring runs here) and the backup made with them.
  const std::set<fs::path> allowed = {first.dataDir / "passwords.json",
                                      second->dataDir / "passwords.json", backup};
  std::vector<std::string> holders;
  std::vector<std::string> searched;
  for (const fs::path& root : {first.home.root(), second->home.root()}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      searched.push_back(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes{std::istreambuf_iterator<char>(in), {}};
      if (bytes.find(kPassword) != std::string::npos && !allowed.count(entry.path())) {
        holders.push_back(entry.path().string());
      }
    }
  }
  EXPECT_EQ(holders, std::vector<std::string>{}) << ::testing::PrintToString(searched);
  // The search finds the password where it is.
  for (const fs::path& holder : allowed) {
    std::ifstream in(holder, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(bytes.find(kPassword), std::string::npos) << holder;
  }
  // What was searched holds the program's output, the report and the logs.
  for (const fs::path& must :
       {first.home.root() / "first_run.log", second->home.root() / "second_run.log", report, backup,
        first.dataDir / "passwords.json", second->dataDir / "passwords.json"}) {
    EXPECT_NE(std::find(searched.begin(), searched.end(), must.string()), searched.end()) << must;
  }
}

}  // namespace
