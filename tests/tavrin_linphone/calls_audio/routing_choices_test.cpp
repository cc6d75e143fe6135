// What an incoming call rings with and on, and which devices a line's calls
// use, from the audio routing's settings; files on a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tavrin_linphone/src/routing_choices.h"
#include "tests/support/peer_process.h"

using tavrin::AudioDevice;
using tavrin::AudioRoute;
using tavrin::OrderedMap;
using tavrin::RoutingChoices;

namespace {

void touch(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << "RIFF";
}

AudioDevice device(std::string id, bool canRecord, bool canPlay) {
  return AudioDevice{.id = id, .name = id, .canRecord = canRecord, .canPlay = canPlay};
}

// The library's default ring with two of the stock rings beside it, a file of
// the operator's and the path of one that was deleted.
class RoutingChoicesTest : public testing::Test {
 protected:
  RoutingChoicesTest() {
    touch(defaultRing);
    touch(dir.file("rings/notes_of_the_optimistic.mkv"));
    touch(own);
    choices.setLibraryDefaults("pulse:default", defaultRing);
  }

  testing_support::TempDir dir;
  const std::string defaultRing = dir.file("rings/oldphone-mono.wav");
  const std::string own = dir.file("mine/campana.wav");
  const std::string gone = dir.file("mine/borrada.wav");
  RoutingChoices choices;
};

TEST_F(RoutingChoicesTest, ACallRingsTheCallersRingtoneElseTheLinesElseTheDefault) {
  choices.setRoutes({{"l1", AudioRoute{.ringtone = "builtin:notes_of_the_optimistic.mkv"}},
                     {"l2", AudioRoute{.ringtone = gone}},
                     {"l3", AudioRoute{.input = "mic"}}});
  choices.setContactRingtones({{"+541145551234", own}, {"200", gone}});
  const std::string notes = dir.file("rings/notes_of_the_optimistic.mkv");

  struct Case {
    const char* what;
    std::string line;
    std::optional<std::string> callerUser;
    std::optional<std::string> file;
  } cases[] = {
      {"the caller's, matched as a number", "l1", "+54 (11) 4555-1234", own},
      {"the line's when the caller has none", "l1", "300", notes},
      {"the line's for a caller without a user", "l1", std::nullopt, notes},
      // A ringtone whose file is gone rings the default, not the line's.
      {"a caller's ringtone that is gone", "l1", "200", defaultRing},
      {"a line's ringtone that is gone", "l2", "300", defaultRing},
      {"a line without a ringtone", "l3", "300", defaultRing},
      {"a line without a route", "nueva", "300", defaultRing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(choices.ringFileFor(c.line, c.callerUser), c.file);
  }
}

TEST_F(RoutingChoicesTest, RingtoneFilesAreStockRingsBesideTheDefaultOrExistingPaths) {
  EXPECT_EQ(choices.builtInRingtones(),
            (std::vector<std::string>{"notes_of_the_optimistic.mkv", "oldphone-mono.wav"}));
  EXPECT_EQ(choices.ringtoneFile("builtin:oldphone-mono.wav"), defaultRing);
  // A stock name that is not there, or a name that is not stock, is nothing.
  EXPECT_EQ(choices.ringtoneFile("builtin:soft_as_snow.mkv"), std::nullopt);
  EXPECT_EQ(choices.ringtoneFile("builtin:campana.wav"), std::nullopt);
  EXPECT_EQ(choices.ringtoneFile("builtin:../mine/campana.wav"), std::nullopt);
  EXPECT_EQ(choices.ringtoneFile(own), own);
  EXPECT_EQ(choices.ringtoneFile(gone), std::nullopt);

  // Without a default ring there are no stock rings, and no ring to fall back on.
  RoutingChoices bare;
  EXPECT_TRUE(bare.builtInRingtones().empty());
  EXPECT_EQ(bare.ringtoneFile("builtin:oldphone-mono.wav"), std::nullopt);
  EXPECT_EQ(bare.ringFileFor("l1", "300"), std::nullopt);
}

TEST_F(RoutingChoicesTest, DevicesAreChosenByIdAndByWhatTheyCanDo) {
  const std::vector<AudioDevice> devices = {
      device("pulse:default", true, true), device("usb-mic", true, false),
      device("usb-phones", false, true), device("hdmi", false, true)};
  choices.setRoutes(
      {{"l1", AudioRoute{.input = "usb-mic", .output = "usb-phones", .ringer = "hdmi"}},
       // Each device chosen for what it cannot do.
       {"l2", AudioRoute{.input = "usb-phones", .output = "usb-mic", .ringer = "usb-mic"}},
       {"l3", AudioRoute{.output = "desconectado", .ringer = "desconectado"}},
       {"l4", AudioRoute{.ringtone = "builtin:oldphone-mono.wav"}}});

  struct Case {
    std::string line;
    bool routes;
    std::optional<std::size_t> input, output, ringer;
  } cases[] = {
      {"l1", true, 1, 2, 3},
      {"l2", true, std::nullopt, std::nullopt, 0},  // the ringer falls back to the default
      {"l3", true, std::nullopt, std::nullopt, 0},
      {"l4", false, std::nullopt, std::nullopt, 0},
      {"nueva", false, std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(choices.routesDevices(c.line), c.routes);
    const RoutingChoices::RouteDevices route = choices.routeDevicesFor(c.line, devices);
    EXPECT_EQ(route.input, c.input);
    EXPECT_EQ(route.output, c.output);
    EXPECT_EQ(choices.ringerFor(c.line, devices), c.ringer);
  }

  // No ringer at all when neither the line's nor the default one can play.
  EXPECT_EQ(choices.ringerFor("l2", {device("usb-mic", true, false)}), std::nullopt);
}

}  // namespace
