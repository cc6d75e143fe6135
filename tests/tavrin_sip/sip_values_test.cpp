// The small value types of the engine interface: their equality and text forms,
// the engine's error and the contact-ringtone key.
#include <gtest/gtest.h>

#include <unordered_set>

#include "tavrin_sip/src/account_registration.h"
#include "tavrin_sip/src/audio_device.h"
#include "tavrin_sip/src/audio_route.h"
#include "tavrin_sip/src/call_audio_settings.h"
#include "tavrin_sip/src/registration_state.h"
#include "tavrin_sip/src/ringtone_key.h"
#include "tavrin_sip/src/sip_account.h"
#include "tavrin_sip/src/sip_exception.h"

using namespace tavrin;

TEST(RegistrationState, EqualityAndTextForm) {
  EXPECT_EQ(RegistrationState::failed("a"), RegistrationState::failed("a"));
  EXPECT_NE(RegistrationState::failed("a"), RegistrationState::failed("b"));
  // A failure without a message is a different value from a failure with one: equality covers the
  // message as well as the status.
  EXPECT_NE(RegistrationState::failed("a"),
            (RegistrationState{RegistrationStatus::failed, std::nullopt}));
  // A default-constructed state is the unregistered one, so a holder needs no explicit initial
  // value.
  EXPECT_EQ(RegistrationState{}, RegistrationState::unregistered());

  EXPECT_EQ(RegistrationState::registered().toString(), "registered");
  EXPECT_EQ(RegistrationState::failed("Sin respuesta de la central").toString(),
            "failed (Sin respuesta de la central)");
  EXPECT_EQ(
      (AccountRegistration{"acc-1", RegistrationState::failed("401 Unauthorized")}).toString(),
      "AccountRegistration(acc-1, failed (401 Unauthorized))");
  EXPECT_EQ(tavrin::toString(RegistrationStatus::registering), "RegistrationStatus.registering");
}

TEST(SipException, TextForm) {
  // The code appears in toString() and what() but not in message(), which returns the bare text.
  const SipException withCode("Sin respuesta de la central", 408);
  EXPECT_EQ(withCode.toString(), "SipException(408): Sin respuesta de la central");
  EXPECT_STREQ(withCode.what(), "SipException(408): Sin respuesta de la central");
  EXPECT_EQ(withCode.message(), "Sin respuesta de la central");
  EXPECT_EQ(withCode.code(), 408);

  const SipException plain("Número vacío");
  EXPECT_EQ(plain.toString(), "SipException: Número vacío");
  // Without a code the parentheses disappear from the text form, and code() is empty rather than
  // 0.
  EXPECT_EQ(plain.code(), std::nullopt);
}

TEST(AudioValues, EqualityHashAndTextForms) {
  EXPECT_EQ((AudioDevice{"pa:1", "Auriculares", true, false}),
            (AudioDevice{"pa:1", "Auriculares", true, false}));
  // Only the last flag differs, yet the devices are unequal. The text form shows the name alone,
  // so two unequal devices can print the same.
  EXPECT_NE((AudioDevice{"pa:1", "Auriculares", true, false}),
            (AudioDevice{"pa:1", "Auriculares", true, true}));
  EXPECT_EQ((AudioDevice{"pa:1", "Auriculares", true, false}).toString(),
            "AudioDevice(Auriculares)");

  const AudioRoute route{.input = "mic", .ringtone = "builtin:oldphone-mono.wav"};
  EXPECT_EQ(route, (AudioRoute{.input = "mic", .ringtone = "builtin:oldphone-mono.wav"}));
  // A missing ringtone counts in the comparison, though both routes have the same input.
  EXPECT_NE(route, AudioRoute{.input = "mic"});
  EXPECT_EQ(
      route.toString(),
      "AudioRoute(input: mic, output: null, ringer: null, ringtone: builtin:oldphone-mono.wav)");

  // Needs a hash that agrees with equality: the two identical settings collapse into one entry,
  // while the third, differing only in echo cancellation, stays, which leaves 2 of 3.
  std::unordered_set<CallAudioSettings> set{
      CallAudioSettings(120, true), CallAudioSettings(120, true), CallAudioSettings(120, false)};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(CallAudioSettings(80, false).toString(),
            "CallAudioSettings(jitterBufferMs: 80, echoCancellation: false)");
}

TEST(SipTransport, NamesAndLookUp) {
  EXPECT_EQ(tavrin::toString(SipTransport::wss), "SipTransport.wss");
  // Each transport's written name must read back to the same value. The lookup is exact, so
  // capitals and empty text find nothing; choosing a default is left to the caller.
  for (SipTransport t : kSipTransports) EXPECT_EQ(sipTransportByName(nameOf(t)), t);
  EXPECT_EQ(sipTransportByName("UDP"), std::nullopt);
  EXPECT_EQ(sipTransportByName(""), std::nullopt);
}

// The first row shows all the steps: outer blanks and the scheme go, the text is cut at the @, and
// spaces, parentheses, the hyphen and the dot are removed, leaving "+5411455512345" with its plus
// sign. The scheme is recognised in any case, unlike in SipCall::remoteUser, where "SIP:" stays.
// "sipx:1" is no known scheme and is kept whole, and "@pbx" gives an empty key.
TEST(RingtoneKey, NormalisesNumbersTheWayContactsAndCallersMeet) {
  struct Case {
    const char* value;
    const char* key;
  } cases[] = {
      {" SIP: +54 (11) 4555-1234.5@pbx.example ", "+5411455512345"},
      {"sips:200@x", "200"},
      {"Sip:300", "300"},
      {"100", "100"},
      {"\u00a0(011)\u2009455-5\n", "0114555"},
      {"@pbx", ""},
      {"", ""},
      {"sipx:1", "sipx:1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ringtoneKey(c.value), c.key) << c.value;
  }
}
