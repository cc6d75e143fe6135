#include "tavrin_linphone/src/system_sound_card.h"

#include <cstring>
#include <optional>
#include <string>

#include "tavrin_linphone/src/server_sound_filters.h"
#include "tavrin_linphone/src/sound_server.h"

namespace tavrin {

// Named, so that its names stay its own in a unity batch.
namespace system_card {
namespace {

constexpr const char* kDriver = "Tavrin sistema";
constexpr const char* kCardName = "Del sistema";
constexpr const char* kAlsaDriver = "ALSA";

// What the card's callbacks need of mediastreamer2. Plain function pointers,
// set before the card exists and never cleared, so a callback never reaches
// an engine object that may be gone.
struct CardFunctions {
  decltype(&::ms_snd_card_new_with_name) newCard = nullptr;
  decltype(&::ms_snd_card_manager_add_card) addCard = nullptr;
  decltype(&::ms_snd_card_manager_get_list) cards = nullptr;
  decltype(&::ms_snd_card_get_driver_type) driverOf = nullptr;
  decltype(&::ms_snd_card_get_capabilities) capabilitiesOf = nullptr;
  decltype(&::ms_snd_card_create_reader) createCardReader = nullptr;
  decltype(&::ms_snd_card_create_writer) createCardWriter = nullptr;
  decltype(&::ms_snd_card_get_factory) factoryOf = nullptr;
};
CardFunctions functions;

void detect(MSSndCardManager* manager);

// On a desktop without a sound server: the library's first ALSA card with the
// capability, else null.
MSSndCard* alsaCard(MSSndCardManager* manager, unsigned capability) {
  for (const MSList* node = functions.cards(manager); node; node = node->next) {
    auto* card = static_cast<MSSndCard*>(node->data);
    const char* driver = functions.driverOf(card);
    if (driver && std::strcmp(driver, kAlsaDriver) == 0 &&
        (functions.capabilitiesOf(card) & capability) != 0) {
      return card;
    }
  }
  return nullptr;
}

// The desktop's defaults when the stream opens, and again when it is opened
// anew on the next server's connection (the card follows the desktop through
// a restart of its server too).
std::optional<std::string> defaultMicrophone() {
  const SoundServerState now = SoundServer::get()->state();
  return now.connected ? now.defaultMicrophone() : std::nullopt;
}
std::optional<std::string> defaultOutput() {
  const SoundServerState now = SoundServer::get()->state();
  return now.connected ? now.defaultSink : std::nullopt;
}

MSFilter* createReader(MSSndCard* card) {
  MSFactory* factory = functions.factoryOf(card);
  if (!SoundServer::get()->state().seen) {
    if (MSSndCard* alsa = alsaCard(card->sndcardmanager, MS_SND_CARD_CAP_CAPTURE)) {
      return functions.createCardReader(alsa);
    }
  }
  // Silence while no server answers or the desktop has no microphone.
  return createServerReader(factory, defaultMicrophone);
}

MSFilter* createWriter(MSSndCard* card) {
  MSFactory* factory = functions.factoryOf(card);
  if (!SoundServer::get()->state().seen) {
    if (MSSndCard* alsa = alsaCard(card->sndcardmanager, MS_SND_CARD_CAP_PLAYBACK)) {
      return functions.createCardWriter(alsa);
    }
  }
  return createServerWriter(factory, defaultOutput);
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
  MSSndCard* card = functions.newCard(&systemCardDesc, kCardName);
  if (!card) return;
  card->capabilities = MS_SND_CARD_CAP_CAPTURE | MS_SND_CARD_CAP_PLAYBACK;
  functions.addCard(manager, card);
}

}  // namespace
}  // namespace system_card

void registerSystemSoundCard(const LinphoneBindings& lp, LinphoneCore* core) {
  if (!SoundServer::get()) return;
  system_card::functions = {lp.ms_snd_card_new_with_name,    lp.ms_snd_card_manager_add_card,
                            lp.ms_snd_card_manager_get_list, lp.ms_snd_card_get_driver_type,
                            lp.ms_snd_card_get_capabilities, lp.ms_snd_card_create_reader,
                            lp.ms_snd_card_create_writer,    lp.ms_snd_card_get_factory};
  setServerFilterFunctions(lp);
  MSFactory* factory = lp.linphone_core_get_ms_factory(core);
  if (MSSndCardManager* manager = factory ? lp.ms_factory_get_snd_card_manager(factory) : nullptr) {
    lp.ms_snd_card_manager_register_desc(manager, &system_card::systemCardDesc);
  }
}

bool isSystemSoundCard(const LinphoneBindings& lp, const LinphoneAudioDevice* device) {
  const char* driver = lp.linphone_audio_device_get_driver_name(device);
  return driver && std::strcmp(driver, system_card::kDriver) == 0;
}

}  // namespace tavrin
