// A line's audio route on its calls: the ringer device chosen when a call
// rings, and the input and output devices of placed and answered calls. The
// sound devices come from a private PulseAudio with null sinks and a null
// source, so no sound card is needed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tavrin_linphone/calls/call_fixture.h"
#include "tests/tavrin_linphone/media/private_pulse.h"

using namespace tavrin;
using call_test::CallLog;
using call_test::EngineCalls;
using call_test::finished;
using call_test::sippPeer;
using media_test::PrivatePulse;
using testing_support::awaitTask;
using testing_support::Sipp;

namespace {

// The library reaches PulseAudio once per process: one server, started before
// any core, serves every test here.
PrivatePulse* pulse = nullptr;

class PulseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    pulse = new PrivatePulse();
    ASSERT_TRUE(pulse->waitReady()) << pulse->log();
    // A second output, so that a line's choice can be told from the default.
    ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=segunda "
                          "sink_properties=device.description=Segunda >/dev/null"),
              0);
  }
  void TearDown() override {
    delete pulse;
    pulse = nullptr;
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

class CallDevices : public EngineCalls {
 protected:
  void SetUp() override {
    EngineCalls::SetUp();
    registerLine(*engine, lineAt("ana", "ana"));
    devices = awaitTask(api.audioDevices(true));
  }

  std::string idOf(const std::string& name) const {
    for (const AudioDevice& d : devices) {
      if (d.name == name) return d.id;
    }
    ADD_FAILURE() << "no device " << name << " in " << ::testing::PrintToString(devices);
    return "";
  }

  // The one call the library holds.
  LinphoneCall* nativeCall() const {
    const bctbx_list_t* list = probe.fn<decltype(&linphone_core_get_calls)>(
        "linphone_core_get_calls")(engine->nativeCore());
    return list ? static_cast<LinphoneCall*>(list->data) : nullptr;
  }
  std::string deviceIdOf(const LinphoneAudioDevice* device) const {
    if (!device) return "";
    return probe.fn<decltype(&linphone_audio_device_get_id)>("linphone_audio_device_get_id")(
        const_cast<LinphoneAudioDevice*>(device));
  }
  std::string ringerDevice() const {
    const char* id = probe.fn<decltype(&linphone_core_get_ringer_device)>(
        "linphone_core_get_ringer_device")(engine->nativeCore());
    return id ? id : "";
  }

  std::shared_ptr<LinphoneSipEngine> engine = newEngine();
  SipEngine& api = *engine;
  CallLog calls{*engine};
  std::vector<AudioDevice> devices;
};

}  // namespace

TEST_F(CallDevices, ACallRingsOnTheLinesRingerWhenItCanPlayElseOnTheDefault) {
  const std::string defaultRinger = ringerDevice();
  const std::string second = idOf("Segunda");
  ASSERT_NE(second, defaultRinger) << "the second sink must not be the default";
  struct Case {
    const char* name;
    std::optional<std::string> ringer;
    std::string rings;
  } cases[] = {
      {"the line's output", second, second},
      {"an input cannot ring: the default", idOf("Null Input"), defaultRinger},
      {"a device that is gone: the default", "no-existe", defaultRinger},
  };
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderedMap<AudioRoute> routes;
    routes["ana"] = AudioRoute{.ringer = c.ringer};
    awaitTask(api.setAudioRoutes(routes));

    Sipp caller(callerThroughKamailio("uac_call_declined.xml", "ana"));
    const std::string id = calls.waitForCall(n++);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    EXPECT_EQ(ringerDevice(), c.rings);
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));
  }
}

TEST_F(CallDevices, AnsweredAndPlacedCallsUseTheLinesInputAndOutput) {
  const auto defaultOutput = probe.fn<decltype(&linphone_core_get_default_output_audio_device)>(
      "linphone_core_get_default_output_audio_device");
  ASSERT_NE(deviceIdOf(defaultOutput(engine->nativeCore())), idOf("Segunda"))
      << "the second sink must not be the default";
  OrderedMap<AudioRoute> routes;
  routes["ana"] = AudioRoute{.input = idOf("Null Input"), .output = idOf("Segunda")};
  awaitTask(api.setAudioRoutes(routes));
  const auto input = probe.fn<decltype(&linphone_call_get_input_audio_device)>(
      "linphone_call_get_input_audio_device");
  const auto output = probe.fn<decltype(&linphone_call_get_output_audio_device)>(
      "linphone_call_get_output_audio_device");

  {
    SCOPED_TRACE("answered");
    Sipp caller(callerThroughKamailio("uac_call_waits_bye.xml", "ana"));
    const std::string id = calls.waitForCall(0);
    ASSERT_FALSE(id.empty()) << call_test::sippReport(caller);
    awaitTask(api.answer(id));
    ASSERT_TRUE(calls.waitFor(id, CallState::connected));
    EXPECT_EQ(deviceIdOf(input(nativeCall())), idOf("Null Input"));
    EXPECT_EQ(deviceIdOf(output(nativeCall())), idOf("Segunda"));
    awaitTask(api.hangup(id));
    EXPECT_TRUE(finished(caller));
  }
  {
    SCOPED_TRACE("placed");
    Sipp bob(
        sippPeer("uas_answer.xml", {{"rtp_port", std::to_string(testing_support::freePort())}}));
    const SipCall placed =
        awaitTask(api.call("sip:bob@127.0.0.1:" + std::to_string(bob.port()), "ana"));
    ASSERT_TRUE(calls.waitFor(placed.id, CallState::connected)) << call_test::sippReport(bob);
    ASSERT_TRUE(call_test::acknowledged(bob));
    EXPECT_EQ(deviceIdOf(input(nativeCall())), idOf("Null Input"));
    EXPECT_EQ(deviceIdOf(output(nativeCall())), idOf("Segunda"));
    awaitTask(api.hangup(placed.id));
    EXPECT_TRUE(finished(bob));
  }
}
