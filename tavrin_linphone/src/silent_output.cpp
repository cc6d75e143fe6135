#include "tavrin_linphone/src/silent_output.h"

#include <cstring>

namespace tavrin {

namespace {

constexpr const char* kDriver = "Tavrin";
constexpr const char* kCardName = "Sin salida";

// What the sound card's callbacks need of mediastreamer2. They are plain
// function pointers, set before the card exists and never cleared, so a
// callback never reaches an engine object that may be gone.
struct CardFunctions {
  decltype(&::ms_snd_card_new_with_name) newCard = nullptr;
  decltype(&::ms_snd_card_manager_add_card) addCard = nullptr;
  decltype(&::ms_snd_card_get_factory) factoryOf = nullptr;
  decltype(&::ms_factory_create_filter) createFilter = nullptr;
};
CardFunctions functions;

void detect(MSSndCardManager* manager);

// The writer drops what it is given: mediastreamer2's void sink.
MSFilter* createWriter(MSSndCard* card) {
  return functions.createFilter(functions.factoryOf(card), MS_VOID_SINK_ID);
}

// mediastreamer2 keeps the description for the life of the factory and runs
// detect again at every sound-device reload.
MSSndCardDesc silentCardDesc = [] {
  MSSndCardDesc desc{};
  desc.driver_type = kDriver;
  desc.detect = detect;
  desc.create_writer = createWriter;
  return desc;
}();

void detect(MSSndCardManager* manager) {
  MSSndCard* card = functions.newCard(&silentCardDesc, kCardName);
  if (!card) return;
  // Playback only, so it is never anybody's microphone.
  card->capabilities = MS_SND_CARD_CAP_PLAYBACK;
  functions.addCard(manager, card);
}

}  // namespace

void addSilentOutput(const LinphoneBindings& lp, LinphoneCore* core) {
  functions = {lp.ms_snd_card_new_with_name, lp.ms_snd_card_manager_add_card,
               lp.ms_snd_card_get_factory, lp.ms_factory_create_filter};
  MSFactory* factory = lp.linphone_core_get_ms_factory(core);
  if (!factory) return;
  MSSndCardManager* manager = lp.ms_factory_get_snd_card_manager(factory);
  if (!manager) return;
  lp.ms_snd_card_manager_register_desc(manager, &silentCardDesc);
  lp.linphone_core_reload_sound_devices(core);
}

bool isSilentOutput(const LinphoneBindings& lp, const LinphoneAudioDevice* device) {
  const char* driver = lp.linphone_audio_device_get_driver_name(device);
  return driver && std::strcmp(driver, kDriver) == 0;
}

}  // namespace tavrin
