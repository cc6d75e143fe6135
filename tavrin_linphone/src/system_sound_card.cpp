#include "tavrin_linphone/src/system_sound_card.h"

#include <mediastreamer2/msinterfaces.h>

#include <cstring>

#include "tavrin_linphone/src/sound_server.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace system_card {
namespace {

constexpr const char* kDriver = "Tavrin sistema";
constexpr const char* kCardName = "Del sistema";
// mediastreamer2's driver of the sound server's cards.
constexpr const char* kServerDriver = "PulseAudio";

// What the card's callbacks need of mediastreamer2. Plain function pointers,
// set before the card exists and never cleared, so a callback never reaches
// an engine object that may be gone.
struct CardFunctions {
  decltype(&::ms_snd_card_new_with_name) newCard = nullptr;
  decltype(&::ms_snd_card_manager_add_card) addCard = nullptr;
  decltype(&::ms_snd_card_manager_get_list) cards = nullptr;
  decltype(&::ms_snd_card_get_driver_type) driverOf = nullptr;
  decltype(&::ms_snd_card_get_name) nameOf = nullptr;
  decltype(&::ms_snd_card_get_capabilities) capabilitiesOf = nullptr;
  decltype(&::ms_snd_card_create_reader) createCardReader = nullptr;
  decltype(&::ms_snd_card_create_writer) createCardWriter = nullptr;
  decltype(&::ms_snd_card_get_factory) factoryOf = nullptr;
  decltype(&::ms_factory_create_filter) createFilter = nullptr;
  decltype(&::ms_filter_call_method) callMethod = nullptr;
};
CardFunctions functions;

void detect(MSSndCardManager* manager);

bool isServerCard(MSSndCard* card, unsigned capability) {
  const char* driver = functions.driverOf(card);
  return driver && std::strcmp(driver, kServerDriver) == 0 &&
         (functions.capabilitiesOf(card) & capability) != 0;
}

// The sound server's card named so (a device's description) that has the
// capability; without a name, the first such card. Null when there is none.
MSSndCard* serverCard(MSSndCardManager* manager, const std::optional<std::string>& name,
                      unsigned capability) {
  for (const MSList* node = functions.cards(manager); node; node = node->next) {
    auto* card = static_cast<MSSndCard*>(node->data);
    if (!isServerCard(card, capability)) continue;
    const char* cardName = functions.nameOf(card);
    if (!name || (cardName && *name == cardName)) return card;
  }
  return nullptr;
}

// The card of the default device (its description) with the capability;
// when there is no such default, or its card is not listed yet, the first
// card with it. Null when there is none.
MSSndCard* defaultOrFirstCard(MSSndCardManager* manager, const std::optional<std::string>& device,
                              unsigned capability) {
  MSSndCard* card = device ? serverCard(manager, device, capability) : nullptr;
  return card ? card : serverCard(manager, std::nullopt, capability);
}

// The default microphone's card; when the default is no microphone (a
// monitor) or its card is not listed yet, the first microphone; else silence.
MSFilter* createReader(MSSndCard* card) {
  const std::optional<SoundServerDefaults> defaults = askSoundServerDefaults();
  MSSndCard* device = defaultOrFirstCard(
      card->sndcardmanager, defaults ? defaults->microphone : std::nullopt, MS_SND_CARD_CAP_CAPTURE);
  if (device) return functions.createCardReader(device);
  MSFilter* silence = functions.createFilter(functions.factoryOf(card), MS_VOID_SOURCE_ID);
  if (silence) {
    // Without it the void source gives nothing at all, and a call would send no audio.
    bool_t sendSilence = TRUE;
    functions.callMethod(silence, MS_VOID_SOURCE_SEND_SILENCE, &sendSilence);
  }
  return silence;
}

// The default output's card; when it is not listed yet, the first output;
// else nowhere.
MSFilter* createWriter(MSSndCard* card) {
  const std::optional<SoundServerDefaults> defaults = askSoundServerDefaults();
  MSSndCard* device = defaultOrFirstCard(
      card->sndcardmanager, defaults ? defaults->output : std::nullopt, MS_SND_CARD_CAP_PLAYBACK);
  if (device) return functions.createCardWriter(device);
  return functions.createFilter(functions.factoryOf(card), MS_VOID_SINK_ID);
}

// mediastreamer2 keeps the description for the life of the factory and runs
// detect again at every sound-device reload.
MSSndCardDesc systemCardDesc = [] {
  MSSndCardDesc desc{};
  desc.driver_type = kDriver;
  desc.detect = detect;
  desc.create_reader = createReader;
  desc.create_writer = createWriter;
  return desc;
}();

void detect(MSSndCardManager* manager) {
  // Without a sound server there is no desktop default to follow: the
  // library's own cards stay as they are.
  if (!askSoundServerDefaults()) return;
  MSSndCard* card = functions.newCard(&systemCardDesc, kCardName);
  if (!card) return;
  card->capabilities = MS_SND_CARD_CAP_CAPTURE | MS_SND_CARD_CAP_PLAYBACK;
  functions.addCard(manager, card);
}

MSSndCardManager* managerOf(const LinphoneBindings& lp, LinphoneCore* core) {
  MSFactory* factory = lp.linphone_core_get_ms_factory(core);
  return factory ? lp.ms_factory_get_snd_card_manager(factory) : nullptr;
}

}  // namespace
}  // namespace system_card

void registerSystemSoundCard(const LinphoneBindings& lp, LinphoneCore* core) {
  system_card::functions = {lp.ms_snd_card_new_with_name,    lp.ms_snd_card_manager_add_card,
                            lp.ms_snd_card_manager_get_list, lp.ms_snd_card_get_driver_type,
                            lp.ms_snd_card_get_name,         lp.ms_snd_card_get_capabilities,
                            lp.ms_snd_card_create_reader,    lp.ms_snd_card_create_writer,
                            lp.ms_snd_card_get_factory,      lp.ms_factory_create_filter,
                            lp.ms_filter_call_method};
  if (MSSndCardManager* manager = system_card::managerOf(lp, core)) {
    lp.ms_snd_card_manager_register_desc(manager, &system_card::systemCardDesc);
  }
}

bool isSystemSoundCard(const LinphoneBindings& lp, const LinphoneAudioDevice* device) {
  const char* driver = lp.linphone_audio_device_get_driver_name(device);
  return driver && std::strcmp(driver, system_card::kDriver) == 0;
}

bool systemDefaultsListed(const LinphoneBindings& lp, LinphoneCore* core) {
  const std::optional<SoundServerDefaults> defaults = askSoundServerDefaults();
  MSSndCardManager* manager = system_card::managerOf(lp, core);
  if (!defaults || !manager) return true;
  if (defaults->microphone &&
      !system_card::serverCard(manager, defaults->microphone, MS_SND_CARD_CAP_CAPTURE)) {
    return false;
  }
  return !defaults->output ||
         system_card::serverCard(manager, defaults->output, MS_SND_CARD_CAP_PLAYBACK);
}

}  // namespace tavrin
