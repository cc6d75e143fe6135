/*
 * Tests system notifications end to end: calls go through the static VelkiraSystemNotifications,
 * or straight to a native driver, and out over a private session bus to a fake server that records
 * what arrived. The static class keeps its driver, channels and switches between calls, so it has
 * to be reset around each test that uses it. A typical test calls initialize with a fresh driver,
 * acts through show, cancel or a switch, then reads the server's notifies and closes. Returned
 * tasks are finished with awaitTask, while effects that reach the other side later are waited for
 * with runUntil.
 */
#include "velkira/src/notifications/velkira_system_notifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/sql_worker.h"
#include "tests/support/peer_process.h"
#include "tests/support/run_loop.h"
#include "tests/tavrin_linphone/scoped_env.h"
#include "tests/velkira/notifications/fake_notification_server.h"
#include "tests/velkira/storage/storage_test_env.h"
#include "velkira/src/notifications/drivers/desktop/velkira_desktop_notification_client.h"
#include "velkira/src/notifications/drivers/velkira_native_notification_driver.h"
#include "velkira/src/storage/velkira_storage.h"

using testing_support::awaitTask;
using testing_support::DebugCapture;
using testing_support::FakeNotificationServer;
using testing_support::PrivateSessionBus;
using testing_support::StorageTestEnv;

namespace {

VelkiraNotificationChannel channel(std::string id, bool defaultEnabled = true,
                                   std::string title = "General") {
  VelkiraNotificationChannel c;
  c.id = std::move(id);
  c.title = std::move(title);
  c.defaultEnabled = defaultEnabled;
  return c;
}

// Returned as a shared_ptr so a test can hand the driver to initialize and still question its
// client afterwards, for example with serviceIdFor.
std::shared_ptr<VelkiraNativeNotificationDriver> freshDriver() {
  return std::make_shared<VelkiraNativeNotificationDriver>(
      std::nullopt, std::nullopt, std::nullopt, VelkiraDesktopNotificationClient::create());
}

// Matches a part of a line, so a test can check the fixed start of a log message without pinning
// the error text that follows it.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// The settings store on temporary files, fresh notification statics, and a
// private bus with the fake notification server on it.
struct NotificationsTest : ::testing::Test {
  // The constructor body runs once env, bus and server exist, and the destructor body runs before
  // they are destroyed, so the statics are reset while the bus is still up.
  NotificationsTest() { VelkiraSystemNotifications::resetForTesting(); }
  ~NotificationsTest() override { VelkiraSystemNotifications::resetForTesting(); }

  // Runs the loop until the show task has finished. Tests rely on this to look at server.notifies
  // straight after the call, without another wait.
  bool show(const std::string& title, const std::string& body, std::optional<std::string> channelId,
            std::int64_t id) {
    return awaitTask(VelkiraSystemNotifications::show(title, body, std::move(channelId), id));
  }

  StorageTestEnv env;
  PrivateSessionBus bus;
  // Must stay below bus, whose address it is built from. Members are destroyed in reverse order,
  // so the server also goes before its bus.
  FakeNotificationServer server{bus.address()};
};

}  // namespace

TEST_F(NotificationsTest, NotifyCarriesTheApplicationsArgumentsAndTheSameIdReplaces) {
  // Only incoming_call is registered here; the "registration" channel used further down is not,
  // and its notification is shown all the same.
  awaitTask(VelkiraSystemNotifications::initialize(freshDriver(), {channel("incoming_call")}));

  EXPECT_TRUE(show("Llamada entrante", "<b>Ana</b> & Co", "incoming_call", 7));
  ASSERT_EQ(server.notifies.size(), 1u);
  const auto first = server.notifies[0];  // a copy: later calls grow the list
  // The application name sent is the file name of the running executable without its extension, so
  // the expected value is worked out from the link rather than written down.
  EXPECT_EQ(first.appName, std::filesystem::read_symlink("/proc/self/exe").stem().string());
  // In the desktop notification protocol a replaces id of 0 asks for a new notification.
  EXPECT_EQ(first.replacesId, 0u);
  EXPECT_EQ(first.icon, "");
  EXPECT_EQ(first.summary, "Llamada entrante");
  // The whole string is compared, which also pins the order of escaping: if & were replaced after
  // <, the body would start with &amp;lt; instead of &lt;.
  EXPECT_EQ(first.body, "&lt;b&gt;Ana&lt;/b&gt; &amp; Co") << "network text never becomes markup";
  // Actions travel as a flat list of key and label pairs, so these two strings are one action.
  EXPECT_EQ(first.actions, (std::vector<std::string>{"default", "Open"}));
  EXPECT_EQ(first.hints, 0u);
  // In the protocol, -1 leaves the time on screen to the notification service.
  EXPECT_EQ(first.expireTimeout, -1);

  EXPECT_TRUE(show("Llamada entrante", "Ana", "incoming_call", 7));
  EXPECT_TRUE(show("Línea caída", "Recepción", "registration", 8));
  ASSERT_EQ(server.notifies.size(), 3u);
  // The application's id 7 never goes over the bus as such. The id the server answered the first
  // Notify with is remembered for 7 and sent back as the one to replace.
  EXPECT_EQ(server.notifies[1].replacesId, first.answeredId) << "the same id replaces";
  EXPECT_EQ(server.notifies[2].replacesId, 0u) << "another id adds one";
}

TEST_F(NotificationsTest, IdsBeyondThirtyTwoBitsWorkAndStayApart) {
  awaitTask(VelkiraSystemNotifications::initialize(freshDriver(), {}));
  const std::int64_t small = 1;
  // This is 4294967297, which cut to 32 bits is 1, the same as small. A lookup that narrowed its
  // key would make "b" replace "a". The shift starts from an int64_t because shifting a 32-bit int
  // by 32 is undefined.
  const std::int64_t large = (std::int64_t{1} << 32) + 1;  // the same low 32 bits
  const std::int64_t negative = -5;
  EXPECT_TRUE(show("a", "a", std::nullopt, small));
  EXPECT_TRUE(show("b", "b", std::nullopt, large));
  EXPECT_TRUE(show("c", "c", std::nullopt, negative));
  EXPECT_TRUE(show("b2", "b2", std::nullopt, large));
  ASSERT_EQ(server.notifies.size(), 4u);
  EXPECT_EQ(server.notifies[1].replacesId, 0u);
  EXPECT_EQ(server.notifies[2].replacesId, 0u);
  // "b2" is matched to the notification of "b" by the full 64-bit id, not to "a", nor to the most
  // recent one, "c".
  EXPECT_EQ(server.notifies[3].replacesId, server.notifies[1].answeredId);
}

TEST_F(NotificationsTest, AClosedNotificationIsForgottenSoItsIdShowsANewOne) {
  auto driver = freshDriver();
  awaitTask(VelkiraSystemNotifications::initialize(driver, {}));
  EXPECT_TRUE(show("a", "a", std::nullopt, 3));
  ASSERT_EQ(server.notifies.size(), 1u);
  server.close(server.notifies[0].answeredId);
  // Word of the closing comes back over the bus, so the client forgets id 3 only after the loop
  // has run. Showing id 3 before that could still send the old service id as the one to replace.
  ASSERT_TRUE(testing_support::runUntil([&] { return !driver->client()->serviceIdFor(3); }));
  EXPECT_TRUE(show("a", "a", std::nullopt, 3));
  ASSERT_EQ(server.notifies.size(), 2u);
  EXPECT_EQ(server.notifies[1].replacesId, 0u);
}

TEST_F(NotificationsTest, SwitchesSuppressWithoutReachingTheDesktop) {
  awaitTask(VelkiraSystemNotifications::initialize(
      freshDriver(), {channel("incoming_call"), channel("quiet", false)}));
  EXPECT_FALSE(show("x", "x", "quiet", 1)) << "a channel that starts off";
  EXPECT_TRUE(VelkiraSystemNotifications::isChannelEnabled("never_registered"));
  EXPECT_TRUE(show("x", "x", "never_registered", 2)) << "an unregistered id is on";
  // Of the two calls so far only the one for "never_registered" reached the server, so the
  // suppressed "quiet" call returned false without sending anything.
  ASSERT_EQ(server.notifies.size(), 1u);

  // The global switch outranks the channels: even "never_registered", which read as on a moment
  // ago, now reads as off.
  awaitTask(VelkiraSystemNotifications::setGlobalEnabled(false));
  for (const char* id : {"incoming_call", "quiet", "never_registered"}) {
    EXPECT_FALSE(VelkiraSystemNotifications::isChannelEnabled(id)) << id;
  }
  EXPECT_FALSE(show("x", "x", "incoming_call", 3));
  EXPECT_FALSE(show("x", "x", std::nullopt, 4));
  // Gives a message sent by mistake time to arrive; without it the unchanged count could just mean
  // the loop had not run yet.
  testing_support::runFor(50);
  EXPECT_EQ(server.notifies.size(), 1u) << "nothing sent while the global switch is off";
}

TEST_F(NotificationsTest, TheStoredSwitchesOfRegisteredChannelsAreLoaded) {
  // Stored before initialize, since that is the call that loads the switches. A channel's key is a
  // fixed prefix followed by the channel's id.
  awaitTask(VelkiraStorage::set<bool>("velkira_notif_master_enabled", false));
  awaitTask(VelkiraStorage::set<bool>("velkira_notif_channel_incoming_call", false));
  awaitTask(VelkiraStorage::set<bool>("velkira_notif_channel_gone", false));
  // Deliberately text where a bool is expected, to show that a value of the wrong type does not
  // stop the other switches from loading.
  awaitTask(VelkiraStorage::set<std::string>("velkira_notif_channel_registration", "no"));
  env.restart();

  // The same channel twice: the later one replaces the earlier in its place.
  awaitTask(VelkiraSystemNotifications::initialize(
      freshDriver(), {channel("incoming_call"), channel("registration", false),
                      channel("incoming_call", true, "Llamadas")}));
  const auto registered = VelkiraSystemNotifications::registeredChannels();
  ASSERT_EQ(registered.size(), 2u);
  EXPECT_EQ(registered[0].id, "incoming_call");
  EXPECT_EQ(registered[0].title, "Llamadas");
  EXPECT_EQ(registered[1].id, "registration");

  EXPECT_FALSE(VelkiraSystemNotifications::globalEnabled());
  EXPECT_FALSE(VelkiraSystemNotifications::globalEnabledNotifier().state());
  // "gone" is no longer registered, so its stored switch is not read; a stored
  // value that is not a bool leaves the channel's default.
  EXPECT_EQ(
      VelkiraSystemNotifications::channelPreferencesNotifier().state(),
      (VelkiraSystemNotifications::Preferences{{"incoming_call", false}, {"registration", false}}));
  // With the global switch off, every channel reads as off, so it is turned on to reveal the
  // channels' own state. "gone" then reads as on despite the false stored for it, while
  // "incoming_call" stays off because its stored false beats its default of true.
  awaitTask(VelkiraSystemNotifications::setGlobalEnabled(true));
  EXPECT_TRUE(VelkiraSystemNotifications::isChannelEnabled("gone"));
  EXPECT_FALSE(VelkiraSystemNotifications::isChannelEnabled("incoming_call"));
}

TEST_F(NotificationsTest, ChangingASwitchNotifiesAndStoresItAndTheSameValueWritesNothing) {
  awaitTask(VelkiraSystemNotifications::initialize(freshDriver(), {channel("incoming_call")}));
  std::vector<bool> globalHeard;
  std::vector<VelkiraSystemNotifications::Preferences> prefsHeard;
  // Listeners are added after initialize, so the two lists hold only changes made by the calls
  // below and nothing from loading.
  auto g = VelkiraSystemNotifications::globalEnabledNotifier().addListener(
      [&](bool, bool next) { globalHeard.push_back(next); });
  auto p = VelkiraSystemNotifications::channelPreferencesNotifier().addListener(
      [&](const auto&, const auto& next) { prefsHeard.push_back(next); });
  auto& worker = platform::SqlWorker::instance();

  // The worker's running total of queued jobs stands in for "something was written": if it has not
  // moved, no statement was sent to the database.
  auto queued = worker.queuedTotal();
  awaitTask(VelkiraSystemNotifications::setChannelEnabled("incoming_call", true));
  awaitTask(VelkiraSystemNotifications::setGlobalEnabled(true));
  EXPECT_EQ(worker.queuedTotal(), queued) << "values they already hold write nothing";
  EXPECT_TRUE(globalHeard.empty());
  EXPECT_TRUE(prefsHeard.empty());

  // A channel without an entry always takes the first call, registered or not.
  awaitTask(VelkiraSystemNotifications::setChannelEnabled("registration", true));
  awaitTask(VelkiraSystemNotifications::setGlobalEnabled(false));
  // Compared with the total taken before the calls that changed nothing, so the increase comes
  // from the two real changes.
  EXPECT_GT(worker.queuedTotal(), queued);
  EXPECT_EQ(globalHeard, std::vector<bool>{false});
  ASSERT_EQ(prefsHeard.size(), 2u) << "the global switch refreshes the preferences too";
  // The first entry is from setChannelEnabled. It holds the full map with the new channel added,
  // not just the entry that changed.
  EXPECT_EQ(prefsHeard[0], (VelkiraSystemNotifications::Preferences{{"incoming_call", true},
                                                                    {"registration", true}}));

  // Reading back after a restart shows that the values were stored, beyond the change the
  // listeners heard.
  env.restart();
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("velkira_notif_master_enabled")), false);
  EXPECT_EQ(awaitTask(VelkiraStorage::get<bool>("velkira_notif_channel_registration")), true);
}

TEST_F(NotificationsTest, ARefusedNotificationIsFalseAndLogged) {
  awaitTask(VelkiraSystemNotifications::initialize(freshDriver(), {}));
  // The server now answers Notify with an error. Its text, looked for below, is logged after the
  // driver's own prefix, and the caller sees only false.
  server.refuseNotify = true;
  DebugCapture debug;
  EXPECT_FALSE(show("x", "x", std::nullopt, 1));
  EXPECT_TRUE(contains(debug.lines, "VelkiraNativeNotificationDriver showNotification error: "));
  EXPECT_TRUE(contains(debug.lines, "notificaciones rechazadas"));
}

TEST_F(NotificationsTest, OsStatusIsUnknownWhileTheServiceAnswers) {
  awaitTask(VelkiraSystemNotifications::initialize(freshDriver(), {}));
  // A service that answers yields unknown, not a claim that notifications are allowed. Both
  // permission calls still answer true.
  EXPECT_EQ(awaitTask(VelkiraSystemNotifications::osStatus()),
            VelkiraOsNotificationStatus::unknown);
  EXPECT_TRUE(awaitTask(VelkiraSystemNotifications::hasPermission()));
  EXPECT_TRUE(awaitTask(VelkiraSystemNotifications::requestPermission()));
}

TEST(NativeNotificationDriver, ABusWithoutTheServiceGivesNoServiceAndFalse) {
  StorageTestEnv env;
  PrivateSessionBus bus;
  auto driver = freshDriver();
  // Starting needs only a bus, so it succeeds with no notification service present. The absence
  // shows later, in osStatus and when a notification is sent.
  EXPECT_TRUE(awaitTask(driver->initialize()));
  DebugCapture debug;
  EXPECT_EQ(awaitTask(driver->osStatus()), VelkiraOsNotificationStatus::noService);
  EXPECT_FALSE(awaitTask(driver->showNotification("x", "x", std::nullopt, 1, std::nullopt)));
  EXPECT_TRUE(contains(debug.lines, "VelkiraNativeNotificationDriver showNotification error: "));
}

TEST(NativeNotificationDriver, AServiceWithoutBodyMarkupGetsThePlainText) {
  PrivateSessionBus bus;
  // The capability list lacks "body-markup", so this service shows the body literally. Escaping it
  // would put entities such as &lt; on the screen.
  FakeNotificationServer server(bus.address(), {"body", "actions"});
  auto driver = freshDriver();
  ASSERT_TRUE(awaitTask(driver->initialize()));
  EXPECT_TRUE(
      awaitTask(driver->showNotification("T", "<b>Ana</b> & Co", std::nullopt, 1, std::nullopt)));
  ASSERT_EQ(server.notifies.size(), 1u);
  EXPECT_EQ(server.notifies[0].body, "<b>Ana</b> & Co");
}

TEST(NativeNotificationDriver, NoSessionBusTurnsNotificationsOffForTheRun) {
  StorageTestEnv env;
  testing_support::TempDir runtime;
  ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // Removing the address is not enough, because a D-Bus client may fall back to a bus socket under
  // XDG_RUNTIME_DIR. Pointing that at a new temporary folder keeps the machine's own session bus
  // out of the test.
  ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path());
  // This test does not use the fixture, so it has to reset the statics itself, here and at its
  // end.
  VelkiraSystemNotifications::resetForTesting();
  DebugCapture debug;
  auto driver = freshDriver();
  awaitTask(VelkiraSystemNotifications::initialize(driver, {}));
  EXPECT_TRUE(driver->unavailable());
  // Compares the complete log, so the message must appear exactly once and with nothing beside it.
  EXPECT_EQ(debug.lines,
            std::vector<std::string>{
                "VelkiraNativeNotificationDriver: no D-Bus session bus, notifications are off"});
  EXPECT_EQ(awaitTask(VelkiraSystemNotifications::osStatus()),
            VelkiraOsNotificationStatus::noService);
  EXPECT_FALSE(awaitTask(VelkiraSystemNotifications::show("x", "x", std::nullopt, 1)));
  // A second start does not try again.
  EXPECT_TRUE(awaitTask(driver->initialize()));
  VelkiraSystemNotifications::resetForTesting();
}

TEST(NativeNotificationDriver, ADriverNeverStartedDropsNotificationsAndSaysSo) {
  PrivateSessionBus bus;
  FakeNotificationServer server(bus.address());
  auto driver = freshDriver();
  DebugCapture debug;
  // initialize is deliberately left out. A server is listening on the bus, so an empty notifies
  // means that nothing was sent, not that nobody was there to receive it.
  EXPECT_FALSE(awaitTask(driver->showNotification("x", "x", std::nullopt, 1, std::nullopt)));
  EXPECT_TRUE(contains(debug.lines, "VelkiraNativeNotificationDriver showNotification error: "));
  EXPECT_TRUE(server.notifies.empty());
}

TEST(VelkiraOsNotificationStatus, TextForm) {
  EXPECT_EQ(toString(VelkiraOsNotificationStatus::noService),
            "VelkiraOsNotificationStatus.noService");
  EXPECT_EQ(toString(VelkiraOsNotificationStatus::unknown), "VelkiraOsNotificationStatus.unknown");
}

// A notification taken back goes with CloseNotification and the id its Notify
// was answered with, once; one taken back before the service answered goes as
// soon as it does; an id never shown sends nothing.
TEST_F(NotificationsTest, CancelClosesTheNotificationByTheIdTheServiceGave) {
  auto driver = freshDriver();
  awaitTask(VelkiraSystemNotifications::initialize(driver, {}));
  EXPECT_TRUE(show("Llamada entrante", "100", std::nullopt, 11));
  EXPECT_TRUE(show("Llamada entrante", "200", std::nullopt, 12));
  ASSERT_EQ(server.notifies.size(), 2u);
  const std::uint32_t second = server.notifies[1].answeredId;

  // cancel takes the application's id, 12, while the close request must carry the service's id
  // saved in second.
  awaitTask(VelkiraSystemNotifications::cancel(12));
  // The cancel task can finish before the server has seen the request, so its arrival is waited
  // for separately.
  ASSERT_TRUE(testing_support::runUntil([&] { return !server.closes.empty(); }));
  EXPECT_EQ(server.closes, (std::vector<std::uint32_t>{second}));
  EXPECT_FALSE(driver->client()->serviceIdFor(12));
  // Id 12 has already been forgotten and 99 was never shown, so neither has a service id to close.
  awaitTask(VelkiraSystemNotifications::cancel(12));
  awaitTask(VelkiraSystemNotifications::cancel(99));
  testing_support::runFor(100);
  EXPECT_EQ(server.closes.size(), 1u) << "nothing more to close";

  // Taken back while Notify is still on its way.
  auto showing = VelkiraSystemNotifications::show("Llamada entrante", "300", std::nullopt, 13);
  awaitTask(VelkiraSystemNotifications::cancel(13));
  // The show still reports true, since the service did accept the notification; the cancel acts
  // once the answer brings the id to close.
  EXPECT_TRUE(awaitTask(std::move(showing)));
  ASSERT_TRUE(testing_support::runUntil([&] { return server.closes.size() == 2u; }))
      << "the late one is closed too";
  ASSERT_EQ(server.notifies.size(), 3u);
  EXPECT_EQ(server.closes[1], server.notifies[2].answeredId);
  EXPECT_TRUE(driver->client()->serviceIdFor(11)) << "the other call's stays";
}
