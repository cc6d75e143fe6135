// The desk worked from the keyboard of a real desktop: the program on a
// display of its own under a window manager, key presses and clicks made by
// the X server (XTEST), the
// focus where the operator's own hands leave it, results read on the wire.
//
// - A call rings while the dialer's number field has the focus (a number
//   half typed in it): Enter answers the caller (its 200 OK) and places no
//   call of its own (no INVITE leaves the program); Escape first clears the
//   number, the next one hangs up (BYE).
// - On the lines board chosen with the mouse, Enter answers and Escape hangs
//   up; the same after a held call is taken back with a click on "Retomar".
// - Super+2 and Super+1 choose the sections; Super+Shift+H hangs up.
// - "Nuevo contacto" and the line form are filled and saved by keys alone:
//   type, Tab, type, Tab on to the save button, Space.
// - With a call connected, Escape in the lines board's search clears it and
//   the call goes on; Escape in a form with a typed name keeps the form and
//   hangs up.
// - With a call connected, Escape in "Transferir" with a number typed keeps
//   the dialog and the number (no transfer, no hang-up); once the dialog is
//   cancelled, Escape hangs up.
// - An Enter half a second after a caller gave up places no call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/features/shell/program_at_the_desk.h"
#include "tests/support/e2e/seeded_program.h"
#include "tests/support/e2e/x_input.h"
#include "tests/support/peer_process.h"
#include "tests/support/stored_lines.h"
#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/shared_pulse.h"

namespace {

using namespace testing_support;
using call_test::sippPeer;
using call_test::sippReport;

bool deskGot(const Sipp& sipp, const std::string& status) {
  for (const std::string& m : engine_test::receivedMessages(sipp)) {
    const std::size_t first = m.find_first_not_of("\r\n ");
    if (first != std::string::npos && m.compare(first, status.size(), status) == 0) return true;
  }
  return false;
}

// How many calls the line "ana" placed through the registrar.
int invitesFromAna(Kamailio& kamailio) {
  const std::string log = kamailio.process().output();
  int n = 0;
  for (std::size_t at = log.find("new INVITE from ana "); at != std::string::npos;
       at = log.find("new INVITE from ana ", at + 1)) {
    ++n;
  }
  return n;
}

struct DeskKeyboard : ProgramAtTheDesk {
  void SetUp() override { startWith({"ana"}); }

  std::unique_ptr<Sipp> ring(const std::string& scenario, const std::string& caller) {
    return std::make_unique<Sipp>(sippPeer(
        scenario, {{"ruri", "sip:ana@" + at}, {"to_uri", "sip:ana@127.0.0.1"}, {"caller", caller}},
        at));
  }
  // Waits for the ringing card, then presses the key that should answer.
  ::testing::AssertionResult answerWith(Sipp& caller, const std::string& key) {
    if (!program->app.waitFor("Atender", "push button", 15000)) {
      return ::testing::AssertionFailure() << "no ringing card\n"
                                           << sippReport(caller) << accessibleTree(program->app);
    }
    input->press(key);
    if (!waitUntil([&] { return deskGot(caller, "SIP/2.0 200"); }, 10000)) {
      return ::testing::AssertionFailure() << key << " did not answer\n" << sippReport(caller);
    }
    return ::testing::AssertionSuccess();
  }
  // Types keys one by one (xdotool's names: "shift+a", "2").
  bool type(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
      if (!input->press(k)) return false;
    }
    return true;
  }
  // What the named field holds ("<none>" when it is not shown).
  std::string textOf(const std::string& name, const std::string& role = "text") {
    auto node = program->app.findFresh(name, role);
    return node ? node->text() : "<none>";
  }
  bool holdsFocus(const std::string& name, const std::string& role) {
    auto node = program->app.findFresh(name, role);
    return node && node->focused();
  }
  // Tab, one press at a time, until the named control holds the focus.
  ::testing::AssertionResult tabOnTo(const std::string& name, const std::string& role,
                                     int presses = 25) {
    for (int i = 0; i < presses; ++i) {
      input->press("Tab");
      if (waitUntil([&] { return holdsFocus(name, role); }, 400, 40)) {
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure() << "Tab never reached " << name << "\n"
                                         << accessibleTree(program->app);
  }
  // A caller answered with Enter from wherever the focus is.
  std::unique_ptr<Sipp> connectedCall() {
    auto caller = ring("uac_call_waits_bye.xml", "llamante");
    EXPECT_TRUE(answerWith(*caller, "Return"));
    EXPECT_TRUE(program->app.waitFor("Colgar", "push button", 10000))
        << accessibleTree(program->app);
    return caller;
  }
  // The splash has handed over: the dialer's field holds the focus. Keys
  // pressed before then reach no control (the window is up and focused while
  // it still shows the splash).
  bool deskReady() {
    return waitUntil(
        [&] {
          auto number = program->app.findFresh("Número", "text");
          return number && number->focused();
        },
        10000);
  }

  bool openNewContact() {
    if (!deskReady() || !input->press("super+3")) return false;
    auto add = program->app.waitFor("Agregar", "push button", 5000);
    if (!add || !input->click(*add)) return false;
    return waitUntil([&] { return holdsFocus("Nombre", "text"); }, 5000);
  }

  ::testing::AssertionResult hungUpBy(Sipp& caller, const std::string& key) {
    input->press(key);
    if (!call_test::finished(caller)) {
      return ::testing::AssertionFailure() << key << " did not hang up\n" << sippReport(caller);
    }
    if (engine_test::receivedRequests(caller, "BYE").size() != 1u) {
      return ::testing::AssertionFailure() << sippReport(caller);
    }
    // The desk is empty again before the next caller.
    if (!waitUntil([&] { return !program->app.findFresh("Colgar", "push button"); }, 10000)) {
      return ::testing::AssertionFailure() << accessibleTree(program->app);
    }
    return ::testing::AssertionSuccess();
  }

};

TEST_F(DeskKeyboard, EnterAnswersFromTheDialersFieldAndPlacesNoCall) {
  // The program opens on the dialer, its field focused: the operator types.
  // Not before the splash has handed over: the window is up and focused
  // while it still shows the splash, and keys typed then reach no field.
  ASSERT_TRUE(deskReady()) << "the dialer's field never took the keyboard focus\n"
      << accessibleTree(program->app);
  for (const char* digit : {"2", "0", "0", "1"}) ASSERT_TRUE(input->press(digit));
  ASSERT_TRUE(program->app.waitFor("Agregar 2001 a la agenda", "push button", 5000))
      << "the digits went into the field\n"
      << accessibleTree(program->app);

  auto caller = ring("uac_call_waits_bye.xml", "llamante");
  ASSERT_TRUE(answerWith(*caller, "Return"));
  ASSERT_TRUE(program->app.waitFor("Colgar", "push button", 10000))
      << accessibleTree(program->app);
  EXPECT_EQ(invitesFromAna(kamailio), 0) << kamailio.process().output();
  EXPECT_TRUE(program->app.findFresh("Agregar 2001 a la agenda", "push button"))
      << "the typed number stays";

  // Escape clears the number first; the next Escape hangs up.
  input->press("Escape");
  ASSERT_TRUE(waitUntil([&] { return !program->app.findFresh("Agregar 2001 a la agenda"); }, 5000))
      << accessibleTree(program->app);
  EXPECT_TRUE(engine_test::receivedRequests(*caller, "BYE").empty()) << sippReport(*caller);
  EXPECT_TRUE(hungUpBy(*caller, "Escape"));
  EXPECT_EQ(invitesFromAna(kamailio), 0) << kamailio.process().output();
}

TEST_F(DeskKeyboard, OnTheLinesBoardAndAfterRetomarEnterAnswersAndEscapeHangsUp) {
  auto lines = program->app.waitFor("Líneas", "push button", 5000);
  ASSERT_TRUE(lines) << accessibleTree(program->app);
  ASSERT_TRUE(input->click(*lines));
  ASSERT_TRUE(program->app.waitFor("Mostrar detalles", "", 5000))
      << accessibleTree(program->app);

  {
    auto caller = ring("uac_call_waits_bye.xml", "llamante");
    ASSERT_TRUE(answerWith(*caller, "Return"));
    ASSERT_TRUE(program->app.waitFor("Colgar", "push button", 10000));
    EXPECT_TRUE(hungUpBy(*caller, "Escape"));
  }
  {
    // Answered, held, then taken back with the mouse.
    auto caller = ring("uac_call_held_resumed_waits_bye.xml", "esperando");
    ASSERT_TRUE(answerWith(*caller, "KP_Enter"));
    auto hold = program->app.waitFor("Espera", "toggle button", 10000);
    ASSERT_TRUE(hold) << accessibleTree(program->app);
    ASSERT_TRUE(hold->activate());
    auto take = program->app.waitFor("Retomar", "push button", 10000);
    ASSERT_TRUE(take) << sippReport(*caller) << accessibleTree(program->app);
    ASSERT_TRUE(
        waitUntil([&] { return engine_test::receivedRequests(*caller, "ACK").size() >= 1u; }, 10000))
        << "the hold is acknowledged before the next request\n"
        << sippReport(*caller);
    ASSERT_TRUE(input->click(*take));
    ASSERT_TRUE(waitUntil(
        [&] { return engine_test::receivedRequests(*caller, "INVITE").size() >= 2u; }, 10000))
        << sippReport(*caller);
    ASSERT_TRUE(
        waitUntil([&] { return engine_test::receivedRequests(*caller, "ACK").size() >= 2u; }, 10000))
        << sippReport(*caller);
    EXPECT_TRUE(hungUpBy(*caller, "Escape"));
  }
  {
    // The sections by Super, and Super+Shift+H hangs up.
    input->press("super+2");
    ASSERT_TRUE(waitUntil(
        [&] {
          return !program->app.findFresh("Mostrar detalles");
        },
        5000))
        << "Super+2 shows the dialer\n"
        << accessibleTree(program->app);
    input->press("super+1");
    ASSERT_TRUE(program->app.waitFor("Mostrar detalles", "", 5000))
        << "Super+1 shows the lines\n"
        << accessibleTree(program->app);
    auto caller = ring("uac_call_waits_bye.xml", "llamante");
    ASSERT_TRUE(answerWith(*caller, "space"));
    ASSERT_TRUE(program->app.waitFor("Colgar", "push button", 10000));
    EXPECT_TRUE(hungUpBy(*caller, "super+shift+h"));
  }
  EXPECT_EQ(invitesFromAna(kamailio), 0) << kamailio.process().output();
}

TEST_F(DeskKeyboard, ANewContactIsFilledAndSavedByKeysAlone) {
  ASSERT_TRUE(openNewContact()) << accessibleTree(program->app);
  ASSERT_TRUE(type({"shift+a", "n", "a"}));
  input->press("Tab");
  ASSERT_TRUE(waitUntil([&] { return holdsFocus("Número", "text"); }, 5000))
      << "Tab from the name goes on to the number\n"
      << accessibleTree(program->app);
  ASSERT_TRUE(type({"2", "0", "0", "2"}));
  ASSERT_TRUE(tabOnTo("Guardar", "push button"));
  input->press("space");
  ASSERT_TRUE(waitUntil([&] { return !program->app.findFresh("Nombre", "text"); }, 10000))
      << "the saved form closes\n"
      << accessibleTree(program->app);
  EXPECT_TRUE(program->app.waitFor("Ana", "", 5000)) << accessibleTree(program->app);
  EXPECT_TRUE(program->app.findFresh("2002")) << accessibleTree(program->app);
}

TEST_F(DeskKeyboard, ANewLineIsFilledAndSavedByKeysAlone) {
  auto lines = program->app.waitFor("Líneas", "push button", 5000);
  ASSERT_TRUE(lines && input->click(*lines)) << accessibleTree(program->app);
  auto add = program->app.waitFor("Línea", "push button", 5000);
  ASSERT_TRUE(add && input->click(*add)) << accessibleTree(program->app);
  ASSERT_TRUE(program->app.waitFor("Nueva cuenta", "", 5000)) << accessibleTree(program->app);
  ASSERT_TRUE(tabOnTo("Interno", "text", 40));
  ASSERT_TRUE(type({"2", "0", "0", "2"}));
  input->press("Tab");
  ASSERT_TRUE(waitUntil([&] { return holdsFocus("Contraseña SIP", "password text"); }, 5000))
      << accessibleTree(program->app);
  ASSERT_TRUE(type({"s", "e", "c", "r", "e", "t", "o"}));
  ASSERT_TRUE(tabOnTo("Guardar y registrar", "push button"));
  input->press("space");
  ASSERT_TRUE(waitUntil(
      [&] { return kamailio.rpc("ul.dump").find("2002") != std::string::npos; }, 20000, 200))
      << "the new line registers\n"
      << kamailio.rpc("ul.dump") << program->process->output();
  EXPECT_TRUE(waitUntil([&] { return !program->app.findFresh("Nueva cuenta"); }, 10000))
      << accessibleTree(program->app);
}

TEST_F(DeskKeyboard, EscapeInTheLinesSearchClearsItAndTheCallGoesOn) {
  auto lines = program->app.waitFor("Líneas", "push button", 5000);
  ASSERT_TRUE(lines && input->click(*lines)) << accessibleTree(program->app);
  const std::string hint = "Buscar por nombre, interno, central o etiqueta";
  // Answered first: with the focus in a text field (the search), Enter is
  // the field's.
  auto caller = connectedCall();
  // On a window of a tablet's size the search folds behind a toggle, which
  // hands the keyboard to the search as it opens it.
  if (auto fold = program->app.waitFor("Buscar y filtrar", "push button", 3000)) {
    ASSERT_TRUE(input->click(*fold));
  }
  auto search = program->app.waitFor(hint, "text", 5000);
  ASSERT_TRUE(search) << accessibleTree(program->app);
  ASSERT_TRUE(input->click(*search));
  ASSERT_TRUE(waitUntil([&] { return holdsFocus(hint, "text"); }, 5000));
  ASSERT_TRUE(type({"b", "e", "n", "c", "h"}));
  ASSERT_TRUE(waitUntil([&] { return textOf(hint) == "bench"; },
                        5000));
  input->press("Escape");
  ASSERT_TRUE(
      waitUntil([&] { return textOf(hint).empty(); }, 5000))
      << "Escape clears the search";
  // The call goes on: no BYE, the card still there.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(engine_test::receivedRequests(*caller, "BYE").empty()) << sippReport(*caller);
  EXPECT_TRUE(program->app.findFresh("Colgar", "push button")) << accessibleTree(program->app);
  // In the empty search Escape goes on to the hang-up.
  EXPECT_TRUE(hungUpBy(*caller, "Escape"));
}

TEST_F(DeskKeyboard, EscapeInAFormWithATypedNameKeepsItAndHangsUp) {
  auto caller = connectedCall();
  ASSERT_TRUE(openNewContact()) << accessibleTree(program->app);
  ASSERT_TRUE(type({"shift+a", "n", "a"}));
  ASSERT_TRUE(waitUntil([&] { return textOf("Nombre") == "Ana"; },
                        5000));
  EXPECT_TRUE(hungUpBy(*caller, "Escape"));
  auto name = program->app.findFresh("Nombre", "text");
  ASSERT_TRUE(name) << "the form stays\n" << accessibleTree(program->app);
  EXPECT_EQ(name->text(), "Ana");
  EXPECT_TRUE(program->app.findFresh("Nuevo contacto")) << accessibleTree(program->app);
}

TEST_F(DeskKeyboard, EscapeInTheTransferDialogKeepsTheTypedNumber) {
  auto caller = connectedCall();
  auto transfer = program->app.waitFor("Transferir", "toggle button", 5000);
  ASSERT_TRUE(transfer && input->click(*transfer)) << accessibleTree(program->app);
  const std::string field = "Interno o número";
  ASSERT_TRUE(waitUntil([&] { return holdsFocus(field, "text"); }, 5000))
      << accessibleTree(program->app);
  ASSERT_TRUE(type({"2", "0", "1"}));
  ASSERT_TRUE(waitUntil([&] { return textOf(field) == "201"; }, 5000));
  input->press("Escape");
  // The dialog stays with the number, and the call goes on: no BYE, no REFER.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(textOf(field), "201") << "Escape threw the number away\n"
                                  << accessibleTree(program->app);
  EXPECT_TRUE(holdsFocus(field, "text")) << accessibleTree(program->app);
  EXPECT_TRUE(engine_test::receivedRequests(*caller, "BYE").empty()) << sippReport(*caller);
  EXPECT_TRUE(engine_test::receivedRequests(*caller, "REFER").empty()) << sippReport(*caller);
  // Cancelled, the dialog goes; Escape is the hang-up's again.
  auto cancel = program->app.waitFor("Cancelar", "push button", 5000);
  ASSERT_TRUE(cancel && input->click(*cancel)) << accessibleTree(program->app);
  ASSERT_TRUE(waitUntil([&] { return !program->app.findFresh(field, "text"); }, 5000))
      << accessibleTree(program->app);
  EXPECT_TRUE(hungUpBy(*caller, "Escape"));
}

TEST_F(DeskKeyboard, AnEnterHalfASecondAfterACallerGaveUpPlacesNoCall) {
  ASSERT_TRUE(waitUntil([&] { return holdsFocus("Número", "text"); }, 10000))
      << accessibleTree(program->app);
  ASSERT_TRUE(type({"2", "0", "0", "1"}));
  ASSERT_TRUE(program->app.waitFor("Agregar 2001 a la agenda", "push button", 5000))
      << accessibleTree(program->app);
  // It rings for a second and a half, then the caller gives up.
  Sipp caller(sippPeer("uac_call_cancels.xml",
                       {{"ruri", "sip:ana@" + at}, {"to_uri", "sip:ana@127.0.0.1"},
                        {"caller", "llamante"}},
                       at, {"-d", "1500"}));
  ASSERT_TRUE(program->app.waitFor("Atender", "push button", 15000)) << sippReport(caller);
  // The program has let the call go once it answers the CANCEL.
  ASSERT_TRUE(waitUntil([&] { return deskGot(caller, "SIP/2.0 487"); }, 15000, 10))
      << sippReport(caller);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  input->press("Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(invitesFromAna(kamailio), 0) << kamailio.process().output();
  EXPECT_TRUE(program->app.findFresh("Agregar 2001 a la agenda", "push button"))
      << "the typed number stays\n"
      << accessibleTree(program->app);
  EXPECT_TRUE(call_test::finished(caller));
  // A second later Enter is the dialer's again: it calls the number.
  input->press("Return");
  EXPECT_TRUE(waitUntil([&] { return invitesFromAna(kamailio) == 1; }, 10000))
      << kamailio.process().output();
}

}  // namespace

